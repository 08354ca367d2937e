#pragma once
// powercfg and sc, run hidden.

#include "common/process_runner.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace norvik::boost {

// A tool that ran to its end: its exit code (sc: the code of its own failure
// line where the exit status carries only part of it) and both outputs.
struct ToolAnswer {
    std::uint32_t exit_code = 0;
    std::string out;
    std::string err;
};
// Failure: the tool could not be started, or was ended at its time limit.
using ToolResult = std::expected<ToolAnswer, std::string>;

ToolResult run_powercfg_answer(const std::vector<std::string>& args);
ToolResult run_sc_answer(std::string_view action, std::string_view service);

// For changes: success only when the tool ended with 0, carrying its standard
// output. Failure: the start's or the time limit's text, or the refusal's
// text (refusal_text; for sc, ADMIN_REQUIRED when it reported access denied).
ProcessResult run_powercfg(const std::vector<std::string>& args);
ProcessResult run_sc(std::string_view action, std::string_view service);

// What a tool that ended with a nonzero code said: its standard output (the
// Windows tools print their errors there), else its standard error, each
// line trimmed and the lines joined by a space, blank ones left out; "exit
// code N" when it said nothing.
std::string refusal_text(const ToolAnswer& answer);
// sc's refusal: ADMIN_REQUIRED for access denied (5), else refusal_text.
std::string sc_refusal_text(const ToolAnswer& answer);

// The code sc means: its failure line's number when the exit status is that
// number or its low byte (exit statuses of 8 bits), else the exit status.
std::uint32_t sc_error_code(std::uint32_t exit_code, std::string_view out);

// sc's exit codes that the boost tells apart.
inline constexpr std::uint32_t SC_ACCESS_DENIED = 5;
inline constexpr std::uint32_t SC_SERVICE_RUNNING = 1056;
inline constexpr std::uint32_t SC_NO_SUCH_SERVICE = 1060;

}  // namespace norvik::boost
