// monitor_stats' figures and their JSON text on fixed frame times, written
// by the program's own JSON writer as the page receives them.
#include "common/json_text.hpp"
#include "monitor/frame_stats.hpp"
#include "monitor/stats_answer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace norvik::monitor {
namespace {

// The process name used in every running answer; stats_answer writes it as proc.
constexpr const char* game = "FiveM_b3095_GTAProcess.exe";

std::vector<float> repeat(float ms, std::size_t count) { return std::vector<float>(count, ms); }

std::vector<float> join(std::initializer_list<std::vector<float>> parts) {
    std::vector<float> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A series text from runs of one text each: {{"10.0", 3}, {"40.0", 1}}.
std::string series_runs(std::initializer_list<std::pair<const char*, std::size_t>> runs) {
    // Joins each text count times with commas; out.size() > 1 means something already follows the
    // opening bracket.
    std::string out = "[";
    for (const auto& [text, count] : runs) {
        for (std::size_t i = 0; i < count; ++i) out += (out.size() > 1 ? "," : "") + std::string(text);
    }
    return out + "]";
}

// Expected answer text while capturing, with keys in the order stats_answer writes them.
std::string running(const std::string& fps, const std::string& low1, const std::string& series) {
    return std::string(R"({"running":true,"proc":")") + game + R"(","fps":)" + fps + R"(,"low1":)" +
           low1 + R"(,"series":)" + series + "}";
}

// Pushes the samples oldest first, then computes the figures inside with_samples, which hands the
// buffer's contents to frame_stats as a SampleView.
FrameStats stats_of(const std::vector<float>& samples) {
    FrameTimeBuffer buffer;
    for (const float ms : samples) buffer.push(ms);
    return buffer.with_samples([](const SampleView& view) { return frame_stats(view); });
}

std::string answer_text(const std::vector<float>& samples) {
    return compact_json_text(stats_answer(std::string(game), stats_of(samples)));
}

struct StatsCase {
    const char* name;
    std::vector<float> samples;
    std::string json;
};

std::vector<StatsCase> stats_cases() {
    // 36 of 30 ms and 36 of 20 ms among 7200: exactly the largest 72.
    std::vector<float> full = repeat(10, 7200);
    // Every 90th slot holds a long frame, 30 ms for odd i and 20 ms for even i. These 72 are the
    // largest 1% of 7200, so low1 is 1000 / 25 = 40. None of them lies among the newest 501
    // samples, so fps stays 100.
    for (std::size_t i = 0; i < 72; ++i) full[i * 90] = i % 2 ? 30.0f : 20.0f;
    // fps counts the newest samples until their sum passes 5000 ms: 40 ms plus 500 of 10 ms gives
    // 501 samples over 5040 ms, so 501000 / 5040 = 99.40476. low1 is 1000 over the mean of the
    // largest 1% of all samples, at least one: for 200 samples the largest two are 50 and 30, mean
    // 40, giving 25.
    return {
        {"an empty buffer (right after monitor_reset)", {}, running("0.0", "0.0", "[]")},
        {"one sample of 20 ms", {20}, running("50.0", "50.0", "[20.0]")},
        {"500 of 10 ms: the sum reaches 5000 and all form the window", repeat(10, 500),
         running("100.0", "100.0", series_runs({{"10.0", 240}}))},
        {"a sum of exactly 5000 is not greater, so one older sample joins",
         join({{40}, repeat(10, 500)}), running("99.40476", "62.5", series_runs({{"10.0", 240}}))},
        {"1000 of 10 ms: 501 samples form the window", repeat(10, 1000),
         running("100.0", "100.0", series_runs({{"10.0", 240}}))},
        {"the window stops right after the sum passes 5000", join({repeat(30, 499), repeat(10, 501)}),
         running("100.0", "33.333332", series_runs({{"10.0", 240}}))},
        {"150 samples: the largest one alone is the 1% group",
         join({repeat(10, 20), {40}, repeat(10, 129)}), running("98.039215", "25.0", series_runs({{"10.0", 20}, {"40.0", 1}, {"10.0", 129}}))},
        {"199 samples: still one", join({{50, 30}, repeat(10, 197)}),
         running("97.07317", "20.0", series_runs({{"50.0", 1}, {"30.0", 1}, {"10.0", 197}}))},
        {"200 samples: two", join({{50, 30}, repeat(10, 198)}),
         running("97.08738", "25.0", series_runs({{"50.0", 1}, {"30.0", 1}, {"10.0", 198}}))},
        {"7200 samples: seventy-two", full, running("100.0", "40.0", series_runs({{"10.0", 240}}))},
        {"one 100 ms frame among the newest, fewer than 200 in all",
         join({repeat(10, 170), {100}, repeat(10, 9)}), running("95.2381", "10.0", series_runs({{"10.0", 170}, {"100.0", 1}, {"10.0", 9}}))},
        {"frame times keep their shortest text", {16.7f, 8.33f, 0.01f, 9999.9f, 6.9443f},
         running("0.1998632", "0.10000099", "[16.7,8.33,0.01,9999.9,6.9443]")},
        {"the series is the newest 240, oldest first", join({repeat(10, 300), {16.7f}}),
         running("99.77791", "81.743866", series_runs({{"10.0", 239}, {"16.7", 1}}))},
    };
}

// Each case is compared as exact answer text, so figures and formatting are checked together.
TEST(MonitorStats, CasesWithTheirExactAnswers) {
    for (const StatsCase& c : stats_cases()) EXPECT_EQ(answer_text(c.samples), c.json) << c.name;
}

TEST(MonitorStats, WithoutCaptureEverythingIsZero) {
    // Figures passed in are not shown when nothing is captured.
    FrameStats stale;
    stale.fps = 60;
    stale.low1 = 30;
    stale.series = {16.7f};
    EXPECT_EQ(compact_json_text(stats_answer(std::nullopt, stale)),
              R"({"running":false,"proc":null,"fps":0.0,"low1":0.0,"series":[]})");
}

TEST(MonitorStats, ReadsTheRingOldestFirst) {
    FrameTimeBuffer buffer;
    // The expectations assume the ring keeps the newest 7200 samples: 6900 of 10 ms, then 300 of
    // 20 ms. The newest 240 are all 20 ms, and 251 of them pass 5000 ms, giving 1000 / 20 = 50
    // fps.
    for (int i = 0; i < 7300; ++i) buffer.push(i < 7000 ? 10.0f : 20.0f);
    const FrameStats stats = buffer.with_samples([](const SampleView& s) { return frame_stats(s); });
    ASSERT_EQ(stats.series.size(), SERIES_LEN);
    EXPECT_EQ(stats.series.front(), 20.0f);
    EXPECT_EQ(stats.fps, 50.0f);                   // 251 samples of 20 ms
    EXPECT_EQ(stats.low1, 50.0f);                  // the largest 72 are all 20 ms
}

TEST(FloatJson, WritesTheShortestTextWithAPointOnWholeValues) {
    struct Case {
        float value;
        const char* text;
    };
    // Whole values get .0. Values stay in plain notation down to 1e-5 and up to 3e16, while 1e-7
    // uses an exponent.
    const Case cases[] = {{16.7f, "16.7"}, {60.0f, "60.0"}, {0.0f, "0.0"},     {0.1f, "0.1"},
                          {1e5f, "100000.0"}, {1.0f / 3, "0.33333334"}, {141.4877f, "141.4877"},
                          // plain notation where a generic writer switches to exponents
                          {1e-5f, "0.00001"}, {3e16f, "30000000000000000.0"}, {1e-7f, "1e-07"}};
    for (const Case& c : cases) EXPECT_EQ(compact_json_text(float_json(c.value)), c.text) << c.text;
    // Infinity and NaN have no JSON number form, so they are written as null.
    EXPECT_EQ(compact_json_text(float_json(INFINITY)), "null");
    EXPECT_EQ(compact_json_text(float_json(NAN)), "null");
}

// The reference: sort everything, add the largest hundredth largest first.
float reference_low(std::vector<float> samples) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end(), std::greater<float>());
    // The group is a hundredth of the count, rounded down but at least one: 99 samples use 1, 100
    // use 1, 7200 use 72.
    const std::size_t group = std::max<std::size_t>(samples.size() / 100, 1);
    float sum = 0;
    for (std::size_t i = 0; i < group; ++i) sum += samples[i];
    const float mean = sum / static_cast<float>(group);
    // A mean of zero gives 0 instead of dividing by it.
    return mean > 0 ? 1000.0f / mean : 0;
}

TEST(OnePercentLow, MatchesAFullSortOnManyShapes) {
    std::mt19937 random(7);
    std::normal_distribution<float> noisy(16.7f, 2.0f);
    std::uniform_int_distribution<int> coarse(1, 4);
    std::uniform_real_distribution<float> spread(20.0f, 120.0f);
    // Each shape maps an index and the count to a frame time; the random shapes draw from
    // generators with fixed seeds, so the cases repeat from run to run.
    const std::function<float(std::size_t, std::size_t)> shapes[] = {
        [&](std::size_t, std::size_t) { return std::max(0.01f, noisy(random)); },
        [&](std::size_t i, std::size_t) { return 5.0f + static_cast<float>(i) * 0.01f; },      // rising
        [&](std::size_t i, std::size_t n) { return 5.0f + static_cast<float>(n - i) * 0.01f; },  // falling
        [&](std::size_t, std::size_t) { return static_cast<float>(coarse(random)) * 8.0f; },    // many ties
        [&](std::size_t i, std::size_t) { return i % 97 == 0 ? 250.0f : 7.0f; },                 // hitches
        [&](std::size_t, std::size_t) { return 16.0f; },                                          // all equal
        // A stutter run that fills whole blocks: more than twice the 1% group
        // lies above the threshold in the first blocks read, so the search
        // prunes and reads on with a raised threshold.
        [&](std::size_t i, std::size_t) { return i < 320 ? spread(random) : 9.0f; },
    };
    // The counts include 1, the 1% boundary at 99 and 100, sizes around 1024 and 4096, and 7199
    // and 7200. The comparison is exact float equality, so any other summation order could change
    // the last bit.
    for (const std::size_t n : {1u, 2u, 99u, 100u, 1023u, 1024u, 1025u, 4097u, 7199u, 7200u}) {
        for (std::size_t shape = 0; shape < std::size(shapes); ++shape) {
            std::vector<float> samples(n);
            for (std::size_t i = 0; i < n; ++i) samples[i] = shapes[shape](i, n);
            EXPECT_EQ(stats_of(samples).low1, reference_low(samples)) << "n " << n << ", shape " << shape;
        }
    }
}

TEST(OnePercentLow, EvictedSamplesNoLongerCount) {
    std::mt19937 random(11);
    std::normal_distribution<float> noisy(16.7f, 2.0f);
    for (const std::size_t evicted : {1u, 15u, 16u, 17u, 1000u, 7200u, 9000u}) {
        FrameTimeBuffer buffer;
        std::vector<float> kept;
        // These 500 ms frames are pushed first and then pushed out by the MAX_FRAME_SAMPLES
        // samples that follow, so only kept may affect low1.
        for (std::size_t i = 0; i < evicted; ++i) buffer.push(500.0f);  // hitches that fall out
        for (std::size_t i = 0; i < MAX_FRAME_SAMPLES; ++i) {
            const float ms = std::max(0.01f, noisy(random));
            buffer.push(ms);
            kept.push_back(ms);
        }
        const FrameStats stats = buffer.with_samples([](const SampleView& s) { return frame_stats(s); });
        EXPECT_EQ(stats.low1, reference_low(kept)) << evicted << " evicted";
    }
}

TEST(OnePercentLow, ClearedSamplesNoLongerCount) {
    std::mt19937 random(13);
    std::normal_distribution<float> noisy(16.7f, 2.0f);
    for (const std::size_t kept_count : {1u, 16u, 17u, 1000u, 7200u}) {
        FrameTimeBuffer buffer;
        // Fills past capacity with mostly 500 ms frames, then clears; only the samples pushed
        // afterwards may count.
        for (std::size_t i = 0; i < MAX_FRAME_SAMPLES + 900; ++i) buffer.push(i % 3 ? 500.0f : 7.0f);
        buffer.clear();
        std::vector<float> kept;
        for (std::size_t i = 0; i < kept_count; ++i) {
            kept.push_back(std::max(0.01f, noisy(random)));
            buffer.push(kept.back());
        }
        const FrameStats stats = buffer.with_samples([](const SampleView& s) { return frame_stats(s); });
        EXPECT_EQ(stats.low1, reference_low(kept)) << kept_count << " kept";
    }
}

}  // namespace
}  // namespace norvik::monitor
