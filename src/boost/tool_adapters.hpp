#pragma once
// powercfg and sc, run hidden, and readers of their output.

#include "common/process_runner.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvik::boost {

// Success means the tool started and ran to its end, and carries its
// standard output; the exit code is not read. Failure: the operating-system
// error text of the start.
ProcessResult run_powercfg(const std::vector<std::string>& args);
ProcessResult run_sc(std::string_view action, std::string_view service);

// A tool that ran: its exit code and standard output.
struct ToolAnswer {
    std::uint32_t exit_code = 0;
    std::string out;
};
using ToolResult = std::expected<ToolAnswer, std::string>;

// As above, with the exit code, for the undo steps that must know whether
// the tool did what was asked.
ToolResult run_powercfg_answer(const std::vector<std::string>& args);
ToolResult run_sc_answer(std::string_view action, std::string_view service);

// sc's exit codes that the undo tells apart.
inline constexpr std::uint32_t SC_SERVICE_RUNNING = 1056;
inline constexpr std::uint32_t SC_NO_SUCH_SERVICE = 1060;

// A tool's output as one line: its words joined by single spaces.
std::string one_line(std::string_view output);

// The first token that is a 36-character GUID once stripped of surrounding
// non-hex characters, in lower case.
[[nodiscard]] std::optional<std::string> parse_scheme_guid(std::string_view output);

// "RUNNING", "STOPPED" or "PENDING" from the first deciding STATE line of
// `sc query` output.
[[nodiscard]] std::optional<std::string> parse_service_state(std::string_view output);
// The same line's state word as sc prints it: "RUNNING", "STOPPED",
// "STOP_PENDING", "START_PENDING", ...; absent without a STATE line.
[[nodiscard]] std::optional<std::string> parse_service_state_word(std::string_view output);

// The AC value index of a setting in `powercfg /query` output, read from the
// structure of the setting's block: the block starts at the line that names
// the setting's GUID and ends at an empty line; the lines that describe the
// possible values are indented deeper, and the first line back at the
// indentation of the GUID line is the AC index (the DC index follows). Its
// value after the last colon is read as hexadecimal ("0x" prefixes dropped).
// The labels' words are not read, so any display language reads the same.
std::optional<std::uint32_t> parse_ac_setting_index(std::string_view output,
                                                    std::string_view setting_guid);

// Whether `powercfg /query` output names the setting's GUID (either case):
// a listing of a subgroup leaves hidden settings out.
bool lists_setting(std::string_view output, std::string_view setting_guid);

}  // namespace norvik::boost
