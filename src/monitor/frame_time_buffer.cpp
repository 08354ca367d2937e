/*
 * Stores frame times in a fixed ring and keeps, for each block of SAMPLE_BLOCK slots, the block's
 * largest sample. That maximum is refreshed on each push and passed to the block ranking, and
 * readers see all of it through a view built under the same mutex.
 */
#include "monitor/frame_time_buffer.hpp"

#include <algorithm>

namespace norvik::monitor {

void FrameTimeBuffer::push(float ms) {
    std::lock_guard lock(mutex_);
    std::size_t slot = count_;
    if (count_ == MAX_FRAME_SAMPLES) {
        slot = oldest_;
        oldest_ = (oldest_ + 1) % MAX_FRAME_SAMPLES;
    } else {
        ++count_;
    }
    ring_[slot] = ms;
    update_block_max(slot);
}

void FrameTimeBuffer::update_block_max(std::size_t slot) {
    const std::size_t block = slot / SAMPLE_BLOCK;
    const auto first = ring_.begin() + static_cast<std::ptrdiff_t>(block * SAMPLE_BLOCK);
    // count_ caps a partly filled block: with 20 samples, block 1 spans slots 16 to 19.
    const auto last = ring_.begin() + static_cast<std::ptrdiff_t>(
                                          std::min((block + 1) * SAMPLE_BLOCK, count_));
    block_max_[block] = *std::max_element(first, last);
    ranking_.update(block, block_max_);
}

void FrameTimeBuffer::clear() {
    std::lock_guard lock(mutex_);
    // ring_ and block_max_ keep their old values; only count_ hides them.
    oldest_ = 0;
    count_ = 0;
    ranking_.clear();
}

std::size_t FrameTimeBuffer::size() const {
    std::lock_guard lock(mutex_);
    return count_;
}

SampleView FrameTimeBuffer::view_locked() const {
    const std::span<const float> slots = std::span<const float>(ring_).first(count_);
    const std::size_t blocks = (count_ + SAMPLE_BLOCK - 1) / SAMPLE_BLOCK;
    return {slots.subspan(oldest_), slots.first(oldest_), slots,
            std::span<const float>(block_max_).first(blocks), ranking_.order()};
}

}  // namespace norvik::monitor
