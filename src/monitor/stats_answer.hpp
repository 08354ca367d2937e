#pragma once
// The JSON answer of monitor_stats.

#include "common/command_result.hpp"
#include "monitor/frame_stats.hpp"

#include <optional>
#include <string>

namespace norvik::monitor {

// A single-precision value as a JSON number that reads back as the same
// float: the double of its shortest decimal text, so that 16.7f is written
// 16.7 and 60.0f 60.0. Not finite: null.
Json float_json(float value);

// {"running","proc","fps","low1","series"}: running with the figures when
// `proc` names a capture, otherwise not running with zeros.
Json stats_answer(const std::optional<std::string>& proc, const FrameStats& stats);

}  // namespace norvik::monitor
