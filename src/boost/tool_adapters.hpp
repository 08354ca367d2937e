#pragma once
// powercfg and sc, run hidden.

#include "common/process_runner.hpp"

#include <cstdint>
#include <expected>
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
// the tool did what was asked. sc's code is the one of its own failure line
// where the exit status carries only part of it.
ToolResult run_powercfg_answer(const std::vector<std::string>& args);
ToolResult run_sc_answer(std::string_view action, std::string_view service);

// The code sc means: its failure line's number when the exit status is that
// number or its low byte (exit statuses of 8 bits), else the exit status.
std::uint32_t sc_error_code(std::uint32_t exit_code, std::string_view out);

// sc's exit codes that the undo tells apart.
inline constexpr std::uint32_t SC_SERVICE_RUNNING = 1056;
inline constexpr std::uint32_t SC_NO_SUCH_SERVICE = 1060;

}  // namespace norvik::boost
