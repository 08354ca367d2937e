// monitor_stats' work under the buffer lock on a full buffer, against a plain
// copy of the same 7200 floats. bench/monitor_stats_ratio.sh prints the ratio.
#include "monitor/frame_stats.hpp"
#include "monitor/frame_time_buffer.hpp"
#include "monitor/stats_answer.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace {

using norvik::monitor::FrameTimeBuffer;
using norvik::monitor::SampleView;

// A full buffer of frames at `fps`: a few percent of jitter and a slow frame
// now and then, the ring wrapped part of the way round.
std::unique_ptr<FrameTimeBuffer> full_buffer(int fps) {
    auto buffer = std::make_unique<FrameTimeBuffer>();
    std::mt19937 random(42);
    std::uniform_real_distribution<float> jitter(0.96f, 1.04f);
    std::uniform_real_distribution<float> chance(0.0f, 1.0f);
    const float interval = 1000.0f / static_cast<float>(fps);
    for (std::size_t i = 0; i < norvik::monitor::MAX_FRAME_SAMPLES + 1234; ++i) {
        float ms = interval * jitter(random);
        if (chance(random) < 0.01f) ms *= 3.0f;
        buffer->push(ms);
    }
    return buffer;
}

void BM_PlainCopy(benchmark::State& state) {
    const auto buffer = full_buffer(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        buffer->with_samples([](const SampleView& samples) {
            std::vector<float> copy;
            copy.reserve(samples.size());
            copy.insert(copy.end(), samples.older.begin(), samples.older.end());
            copy.insert(copy.end(), samples.newer.begin(), samples.newer.end());
            benchmark::DoNotOptimize(copy.data());
            benchmark::ClobberMemory();
        });
    }
}

void BM_MonitorStats(benchmark::State& state) {
    const auto buffer = full_buffer(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto stats = buffer->with_samples(
            [](const SampleView& samples) { return norvik::monitor::frame_stats(samples); });
        benchmark::DoNotOptimize(stats);
    }
}

// The figures and the JSON value of the answer (the part after the lock).
void BM_MonitorStatsAnswer(benchmark::State& state) {
    const auto buffer = full_buffer(static_cast<int>(state.range(0)));
    const std::optional<std::string> proc = "FiveM_b3095_GTAProcess.exe";
    for (auto _ : state) {
        auto stats = buffer->with_samples(
            [](const SampleView& samples) { return norvik::monitor::frame_stats(samples); });
        auto answer = norvik::monitor::stats_answer(proc, stats);
        benchmark::DoNotOptimize(answer);
    }
}

BENCHMARK(BM_PlainCopy)->Arg(60)->Arg(120)->Arg(240);
BENCHMARK(BM_MonitorStats)->Arg(60)->Arg(120)->Arg(240);
BENCHMARK(BM_MonitorStatsAnswer)->Arg(120);

}  // namespace

BENCHMARK_MAIN();
