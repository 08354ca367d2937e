#pragma once
// Starting other programs: the downloaded installer (waited for) and the
// desktop's URL handler (not waited for).

#include <expected>
#include <string>
#include <vector>

namespace norvik::plugins {

// Runs `program` (a path, not searched) with `args` and waits for it. An exit
// code other than 0, or death by a signal, is an error.
std::expected<void, std::string> run_and_wait(const std::string& program, const std::vector<std::string>& args);

// Starts `program` (searched in PATH when it holds no "/") with `args` and
// returns once it runs; it is reaped in the background.
std::expected<void, std::string> start_detached(const std::string& program, const std::vector<std::string>& args);

}  // namespace norvik::plugins
