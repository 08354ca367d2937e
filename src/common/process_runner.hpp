#pragma once
// run_hidden: a command-line tool run without a console window, waited for.

#include "platform/platform.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace norvik {

// Success: the tool's standard output (exit code 0). Failure: its standard
// error (any other exit code), or the operating-system error text when the
// tool cannot be started. Both texts are UTF-8, decoded from the console's
// code page on Windows (platform::tool_output_text).
using ProcessResult = std::expected<std::string, std::string>;

ProcessResult run_hidden(std::string_view program, const std::vector<std::string>& args);

// The failure text of a run that ended with a nonzero exit code: its standard
// error; when that holds only blanks, the tool's name and exit code, with
// its standard output if it printed any.
std::string tool_failure_text(std::string_view program, const platform::ToolRun& run);

}  // namespace norvik
