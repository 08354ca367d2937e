#pragma once
// Readers of powercfg and sc output.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvik::boost {

// A tool's output as one line: its words joined by single spaces.
std::string one_line(std::string_view output);

// The first token that is a 36-character GUID once stripped of surrounding
// non-hex characters, in lower case.
[[nodiscard]] std::optional<std::string> parse_scheme_guid(std::string_view output);
// Every such token, in order (`powercfg /list` names each scheme so).
std::vector<std::string> parse_guids(std::string_view output);

// The states sc prints on a service's STATE line.
enum class ServiceState { stopped, start_pending, stop_pending, running, continue_pending, pause_pending, paused };

// The state of the first STATE line of `sc query` output that names one: a
// trimmed line that begins with "STATE" (this case), holding the state's word
// anywhere (RUNNING before STOPPED before the others). Absent without such a
// line, as for a service that does not exist.
[[nodiscard]] std::optional<ServiceState> parse_service_state(std::string_view output);

// The AC value index of a setting in `powercfg /query` output, read from the
// structure of the setting's block: the block starts at the line that names
// the setting's GUID and ends at an empty line; the lines that describe the
// possible values are indented deeper, and the first line back at the
// indentation of the GUID line is the AC index (the DC index follows). Its
// value after the last colon is read as hexadecimal ("0x" prefixes dropped).
// The labels' words are not read, so any display language reads the same.
std::optional<std::uint32_t> parse_ac_setting_index(std::string_view output,
                                                    std::string_view setting_guid);

// Whether powercfg output names the GUID (either case): a `/query` listing of
// a subgroup leaves hidden settings out, `/list` names every scheme.
bool names_guid(std::string_view output, std::string_view guid);

// The error number of sc's own failure line ("[SC] StartService FAILED 1056:"),
// absent without one.
std::optional<std::uint32_t> parse_sc_failure_code(std::string_view output);

}  // namespace norvik::boost
