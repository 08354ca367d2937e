#include "monitor/frame_stats.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace norvik::monitor {
namespace {

// Adds `sample` to the window; true once the window is complete.
bool add_to_window(float sample, float& sum, std::size_t& count) {
    sum += sample;
    ++count;
    return sum > FPS_WINDOW_MS;
}

// The wanted-th largest block maximum, T. The blocks hold disjoint samples,
// so at least `wanted` samples are T or more; hence every one of the `wanted`
// largest samples is at least T and lies in a block whose maximum is.
float block_threshold(const SampleView& samples, std::size_t wanted) {
    return samples.block_max[samples.blocks_by_max[wanted - 1]];
}

// Bit i is set when sample i of the block is above `threshold`. A whole
// block is compared four samples at a time.
std::uint32_t above_mask(std::span<const float> block, float threshold) {
    std::uint32_t mask = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128 bound = _mm_set1_ps(threshold);
    for (; i + 4 <= block.size(); i += 4) {
        const __m128 four = _mm_loadu_ps(block.data() + i);
        mask |= static_cast<std::uint32_t>(_mm_movemask_ps(_mm_cmpgt_ps(four, bound))) << i;
    }
#endif
    for (; i < block.size(); ++i) mask |= static_cast<std::uint32_t>(block[i] > threshold) << i;
    return mask;
}

// Appends the block's samples above `threshold` to `found`.
void append_above(const SampleView& samples, std::size_t block, float threshold, std::vector<float>& found) {
    const std::size_t first = block * SAMPLE_BLOCK;
    const auto slots = samples.slots.subspan(first, std::min(SAMPLE_BLOCK, samples.slots.size() - first));
    for (std::uint32_t mask = above_mask(slots, threshold); mask != 0; mask &= mask - 1) {
        found.push_back(slots[static_cast<std::size_t>(std::countr_zero(mask))]);
    }
}

// Keeps the `wanted` largest of `found` (in no order); true when it dropped any.
bool keep_largest(std::vector<float>& found, std::size_t wanted) {
    if (found.size() <= wanted) return false;
    const auto wanted_end = found.begin() + static_cast<std::ptrdiff_t>(wanted);
    std::nth_element(found.begin(), wanted_end - 1, found.end(), std::greater<float>());
    found.resize(wanted);
    return true;
}

// The `wanted` largest samples, largest first. All of them are at least the
// block threshold T; those above T are gathered, largest block maximum first,
// and once `wanted` are found only blocks that can still beat the smallest
// of them are read. T itself fills the rest, so flat frame times (nearly all
// equal to T) cost no selection at all.
std::vector<float> largest_samples(const SampleView& samples, std::size_t wanted) {
    float threshold = block_threshold(samples, wanted);
    const float floor = threshold;
    std::vector<float> found;
    found.reserve(2 * wanted + SAMPLE_BLOCK);  // keep_largest keeps it below this
    for (const std::size_t block : samples.blocks_by_max) {
        if (!(samples.block_max[block] > threshold)) break;
        append_above(samples, block, threshold, found);
        if (found.size() >= 2 * wanted && keep_largest(found, wanted)) {
            threshold = *std::min_element(found.begin(), found.end());
        }
    }
    keep_largest(found, wanted);
    std::sort(found.begin(), found.end(), std::greater<float>());
    found.resize(wanted, floor);
    return found;
}

}  // namespace

float window_fps(const SampleView& samples) {
    float sum = 0;
    std::size_t count = 0;
    bool complete = false;
    for (auto it = samples.newer.rbegin(); it != samples.newer.rend() && !complete; ++it) {
        complete = add_to_window(*it, sum, count);
    }
    for (auto it = samples.older.rbegin(); it != samples.older.rend() && !complete; ++it) {
        complete = add_to_window(*it, sum, count);
    }
    if (count == 0 || !(sum > 0)) return 0;
    return static_cast<float>(count) * 1000.0f / sum;
}

float one_percent_low(const SampleView& samples) {
    if (samples.size() == 0) return 0;
    const std::size_t group = std::max<std::size_t>(samples.size() / 100, 1);
    float sum = 0;
    for (const float ms : largest_samples(samples, group)) sum += ms;
    const float mean = sum / static_cast<float>(group);
    return mean > 0 ? 1000.0f / mean : 0;
}

FrameStats frame_stats(const SampleView& samples) {
    FrameStats stats;
    stats.fps = window_fps(samples);
    const std::size_t from_newer = std::min(samples.newer.size(), SERIES_LEN);
    const std::size_t from_older = std::min(samples.older.size(), SERIES_LEN - from_newer);
    stats.series.reserve(from_older + from_newer);
    stats.series.insert(stats.series.end(), samples.older.end() - static_cast<std::ptrdiff_t>(from_older),
                        samples.older.end());
    stats.series.insert(stats.series.end(), samples.newer.end() - static_cast<std::ptrdiff_t>(from_newer),
                        samples.newer.end());
    stats.low1 = one_percent_low(samples);
    return stats;
}

}  // namespace norvik::monitor
