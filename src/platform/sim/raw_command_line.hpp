#pragma once
// How a raw command line reaches a tool of the simulated machine. The tools
// are Linux programs started with an argument vector, so run_tool_raw passes
// the line whole as the argument after this marker; the tool then reads the
// line as its Windows counterpart would read GetCommandLineW.

#include <string_view>

namespace norvik::sim {

inline constexpr std::string_view raw_command_line_marker = "--winsim-raw-command-line";

}  // namespace norvik::sim
