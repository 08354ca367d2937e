#pragma once
// powercfg and sc, run hidden. The exit code is never read: success means the
// tool started and ran to its end, and carries its standard output.

#include "main/process_runner.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvik::boost {

// Failure: the operating-system error text of the start.
ProcessResult run_powercfg(const std::vector<std::string>& args);
ProcessResult run_sc(std::string_view action, std::string_view service);

// The first token that is a 36-character GUID once stripped of surrounding
// non-hex characters, in lower case.
std::optional<std::string> parse_scheme_guid(std::string_view output);

// "RUNNING", "STOPPED" or "PENDING" from the first deciding STATE line of
// `sc query` output.
std::optional<std::string> parse_service_state(std::string_view output);

// The number of the first "Current AC Power Setting Index" line of
// `powercfg /query` output.
std::optional<std::uint32_t> parse_ac_setting_index(std::string_view output);

}  // namespace norvik::boost
