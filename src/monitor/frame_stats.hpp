#pragma once
// The figures of monitor_stats, computed from the buffered frame times.
// All arithmetic is single precision.

#include "monitor/frame_time_buffer.hpp"

#include <cstddef>
#include <vector>

namespace norvik::monitor {

inline constexpr float FPS_WINDOW_MS = 5000.0f;
inline constexpr std::size_t SERIES_LEN = 240;

struct FrameStats {
    float fps = 0;
    float low1 = 0;
    std::vector<float> series;  // the newest frame times, oldest first
};

// Frames per second over the newest samples whose sum just exceeds
// FPS_WINDOW_MS (all samples when they never do); 0 without samples.
float window_fps(const SampleView& samples);

// 1000 divided by the mean of the largest hundredth (at least one) of the
// samples, added largest first; 0 without samples.
float one_percent_low(const SampleView& samples);

// fps, low1 and series of the samples.
FrameStats frame_stats(const SampleView& samples);

}  // namespace norvik::monitor
