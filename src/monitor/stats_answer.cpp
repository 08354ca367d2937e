/*
 * Builds the monitor_stats JSON object, writing every float, series points included, through
 * float_json.
 */
#include "monitor/stats_answer.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace norvik::monitor {

Json float_json(float value) {
    if (!std::isfinite(value)) return nullptr;
    std::array<char, 32> text{};
    // The 32-character buffer holds any float's shortest form, so to_chars has room here.
    const char* end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
    double shortest = 0;
    std::from_chars(text.data(), end, shortest);
    return shortest;
}

Json stats_answer(const std::optional<std::string>& proc, const FrameStats& stats) {
    Json answer = Json::object();
    answer["running"] = proc.has_value();
    answer["proc"] = proc ? Json(*proc) : Json(nullptr);
    // Without a capture the figures are zeros, whatever stats holds.
    answer["fps"] = float_json(proc ? stats.fps : 0.0f);
    answer["low1"] = float_json(proc ? stats.low1 : 0.0f);
    Json series = Json::array();
    if (proc) {
        for (const float ms : stats.series) series.push_back(float_json(ms));
    }
    answer["series"] = std::move(series);
    return answer;
}

}  // namespace norvik::monitor
