#pragma once
// The frame times of one capture: a bounded ring of single-precision
// milliseconds, oldest first, shared by the reader thread and the commands.

#include "monitor/block_ranking.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>

namespace norvik::monitor {

inline constexpr std::size_t MAX_FRAME_SAMPLES = 7200;
// The ring's slots form blocks of this many; the buffer keeps the largest
// sample of each block, so that the largest samples can be found without
// looking at every one.
inline constexpr std::size_t SAMPLE_BLOCK = 16;
inline constexpr std::size_t SAMPLE_BLOCKS = MAX_FRAME_SAMPLES / SAMPLE_BLOCK;
static_assert(MAX_FRAME_SAMPLES % SAMPLE_BLOCK == 0);

// The buffered samples, valid while the buffer's lock is held.
struct SampleView {
    std::span<const float> older;      // oldest first: `older`, then `newer`
    std::span<const float> newer;
    std::span<const float> slots;      // every sample, in storage order
    std::span<const float> block_max;  // the largest of each SAMPLE_BLOCK slots of `slots`
    std::span<const std::uint16_t> blocks_by_max;  // every block, largest maximum first

    std::size_t size() const { return slots.size(); }
};

class FrameTimeBuffer {
public:
    FrameTimeBuffer() = default;
    FrameTimeBuffer(const FrameTimeBuffer&) = delete;
    FrameTimeBuffer& operator=(const FrameTimeBuffer&) = delete;

    // Appends at the back; a full buffer first loses its oldest sample.
    void push(float ms);
    void clear();
    std::size_t size() const;

    // Calls use(const SampleView&) while holding the lock and returns its result.
    template <class Use>
    decltype(auto) with_samples(Use&& use) const {
        std::lock_guard lock(mutex_);
        return use(view_locked());
    }

private:
    SampleView view_locked() const;
    void update_block_max(std::size_t slot);

    mutable std::mutex mutex_;
    // Until the ring is full its samples are slots [0, count_), the oldest
    // first; from then on the oldest is at `oldest_` and every slot is used.
    std::array<float, MAX_FRAME_SAMPLES> ring_{};
    std::array<float, SAMPLE_BLOCKS> block_max_{};
    BlockRanking<SAMPLE_BLOCKS> ranking_;
    std::size_t oldest_ = 0;
    std::size_t count_ = 0;
};

}  // namespace norvik::monitor
