#pragma once
// The ring's blocks ordered by their largest sample, largest first, kept in
// order as each block's maximum changes, so that the blocks holding the
// largest samples are known without ranking them on every question.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace norvik::monitor {

template <std::size_t Blocks>
class BlockRanking {
public:
    // Forgets every block.
    void clear() { ranked_ = 0; }

    // Moves `block` to its place after its maximum in `block_max` changed.
    // Blocks join in index order: a block not yet ranked must be the next.
    void update(std::size_t block, std::span<const float> block_max) {
        if (block == ranked_) {
            order_[ranked_] = static_cast<std::uint16_t>(block);
            rank_[block] = static_cast<std::uint16_t>(ranked_);
            ++ranked_;
        }
        std::size_t rank = rank_[block];
        const float max = block_max[block];
        while (rank > 0 && block_max[order_[rank - 1]] < max) {
            --rank;
            move_down(rank);
        }
        while (rank + 1 < ranked_ && block_max[order_[rank + 1]] > max) {
            move_down(rank);
            ++rank;
        }
    }

    // The ranked blocks, largest maximum first.
    std::span<const std::uint16_t> order() const { return std::span<const std::uint16_t>(order_).first(ranked_); }

private:
    // Swaps the blocks at `rank` and `rank + 1`.
    void move_down(std::size_t rank) {
        std::swap(order_[rank], order_[rank + 1]);
        rank_[order_[rank]] = static_cast<std::uint16_t>(rank);
        rank_[order_[rank + 1]] = static_cast<std::uint16_t>(rank + 1);
    }

    static_assert(Blocks <= UINT16_MAX);
    std::array<std::uint16_t, Blocks> order_{};
    std::array<std::uint16_t, Blocks> rank_{};
    std::size_t ranked_ = 0;
};

}  // namespace norvik::monitor
