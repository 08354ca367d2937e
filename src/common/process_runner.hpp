#pragma once
// run_hidden: a command-line tool run without a console window, waited for.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace norvik {

// Success: the tool's standard output (exit code 0). Failure: its standard
// error (any other exit code), or the operating-system error text when the
// tool cannot be started. Both texts are UTF-8 with invalid bytes replaced.
using ProcessResult = std::expected<std::string, std::string>;

ProcessResult run_hidden(std::string_view program, const std::vector<std::string>& args);

}  // namespace norvik
