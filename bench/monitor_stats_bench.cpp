// monitor_stats' work on a full buffer against a plain copy of the same 7,200
// floats, on several frame-time shapes, side by side in one run: each pair
// times a batch of copies and a batch of the work in alternating order; the
// row is the spread of the per-pair ratios. The work is the figures alone
// (under the buffer's lock) and the figures with the answer's JSON text.
// Goal: the figures under 10 times the copy on every shape.
#include "monitor/frame_stats.hpp"
#include "monitor/frame_time_buffer.hpp"
#include "monitor/stats_answer.hpp"
#include "pair_ratio.hpp"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <random>

namespace {

using norvik::monitor::FrameTimeBuffer;
using norvik::monitor::MAX_FRAME_SAMPLES;
using norvik::monitor::SampleView;

constexpr int pairs = 101;
constexpr int batch = 16;  // runs of each side per pair

struct Shape {
    const char* name;
    std::function<float(std::size_t, std::mt19937&)> frame_ms;
};

float jittered(float ms, std::mt19937& random) {
    return ms * std::uniform_real_distribution<float>(0.96f, 1.04f)(random);
}

// A few percent of jitter and a frame three times as slow one time in 100.
float jitter_with_stutter(float ms, std::mt19937& random) {
    const bool slow = std::uniform_real_distribution<float>(0.0f, 1.0f)(random) < 0.01f;
    return jittered(ms, random) * (slow ? 3.0f : 1.0f);
}

const std::vector<Shape>& shapes() {
    static const std::vector<Shape> all = {
        {"flat 60 fps", [](std::size_t, std::mt19937&) { return 1000.0f / 60; }},
        {"flat 240 fps", [](std::size_t, std::mt19937&) { return 1000.0f / 240; }},
        {"jitter 60 fps", [](std::size_t, std::mt19937& r) { return jitter_with_stutter(1000.0f / 60, r); }},
        {"jitter 240 fps", [](std::size_t, std::mt19937& r) { return jitter_with_stutter(1000.0f / 240, r); }},
        // The 5-second window holds 2,500 frames at 500 fps, 5,000 at 1000 fps,
        // and at 5000 fps the whole buffer (7,200 frames span 1.44 s).
        {"flat 500 fps", [](std::size_t, std::mt19937&) { return 1000.0f / 500; }},
        {"jitter 500 fps", [](std::size_t, std::mt19937& r) { return jitter_with_stutter(1000.0f / 500, r); }},
        {"flat 1000 fps", [](std::size_t, std::mt19937&) { return 1000.0f / 1000; }},
        {"jitter 1000 fps", [](std::size_t, std::mt19937& r) { return jitter_with_stutter(1000.0f / 1000, r); }},
        {"flat 5000 fps", [](std::size_t, std::mt19937&) { return 1000.0f / 5000; }},
        {"jitter 5000 fps", [](std::size_t, std::mt19937& r) { return jitter_with_stutter(1000.0f / 5000, r); }},
        {"two levels 30/60 fps", [](std::size_t i, std::mt19937&) { return i % 2 ? 1000.0f / 30 : 1000.0f / 60; }},
        {"a slow frame in every block",
         [](std::size_t i, std::mt19937& r) { return jittered(i % 16 == 5 ? 50.0f : 1000.0f / 60, r); }},
        {"slowing down", [](std::size_t i, std::mt19937&) { return 5.0f + static_cast<float>(i) * 0.002f; }},
    };
    return all;
}

// A full buffer of the shape, the ring wrapped part of the way round.
std::unique_ptr<FrameTimeBuffer> full_buffer(const Shape& shape) {
    auto buffer = std::make_unique<FrameTimeBuffer>();
    std::mt19937 random(42);
    for (std::size_t i = 0; i < MAX_FRAME_SAMPLES + 1234; ++i) buffer->push(shape.frame_ms(i, random));
    return buffer;
}

void plain_copy(const FrameTimeBuffer& buffer) {
    buffer.with_samples([](const SampleView& samples) {
        std::vector<float> copy;
        copy.reserve(samples.size());
        copy.insert(copy.end(), samples.older.begin(), samples.older.end());
        copy.insert(copy.end(), samples.newer.begin(), samples.newer.end());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    });
}

norvik::monitor::FrameStats stats_of(const FrameTimeBuffer& buffer) {
    return buffer.with_samples([](const SampleView& samples) { return norvik::monitor::frame_stats(samples); });
}

void figures(const FrameTimeBuffer& buffer) {
    auto stats = stats_of(buffer);
    benchmark::DoNotOptimize(stats);
}

void figures_and_text(const FrameTimeBuffer& buffer) {
    static const std::optional<std::string> proc = "FiveM_b3095_GTAProcess.exe";
    std::string text = norvik::monitor::stats_answer(proc, stats_of(buffer)).dump();
    benchmark::DoNotOptimize(text.data());
}

using Work = void (*)(const FrameTimeBuffer&);

double batch_ms(Work work, const FrameTimeBuffer& buffer) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < batch; ++i) work(buffer);
    return norvik::bench::elapsed_ms(start);
}

void compare(benchmark::State& state, const Shape& shape, Work work, const std::string& row) {
    const auto buffer = full_buffer(shape);
    std::vector<double> ratios;
    bool copy_first = true;
    for (auto _ : state) {
        double copy = 0, ours = 0;
        if (copy_first) copy = batch_ms(plain_copy, *buffer);
        ours = batch_ms(work, *buffer);
        if (!copy_first) copy = batch_ms(plain_copy, *buffer);
        copy_first = !copy_first;
        ratios.push_back(ours / copy);
        state.SetIterationTime((ours + copy) / 1000);
    }
    const auto spread = norvik::bench::spread_of(ratios);
    state.counters["ratio"] = spread.median;
    norvik::bench::report_row(row + ", " + shape.name, "copy of 7,200 floats", spread,
                              work == figures ? "< 10" : "-");
}

}  // namespace

int main(int argc, char** argv) {
    for (const Shape& shape : shapes()) {
        benchmark::RegisterBenchmark((std::string("monitor_stats/") + shape.name).c_str(),
                                     [&shape](benchmark::State& s) { compare(s, shape, figures, "monitor_stats"); })
            ->UseManualTime()
            ->Iterations(pairs);
        benchmark::RegisterBenchmark((std::string("monitor_stats_json/") + shape.name).c_str(),
                                     [&shape](benchmark::State& s) {
                                         compare(s, shape, figures_and_text, "monitor_stats + JSON text");
                                     })
            ->UseManualTime()
            ->Iterations(pairs);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
