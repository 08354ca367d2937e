#pragma once
// The crash fault of machine.json on Windows, where the core's run_tool is
// the system's own: {"faults": {"kill_at_tool_run": N, "kill_when":
// "before"|"after"}} ends the program that started the Nth tool run (counted
// as "tool_runs" in counters.json), before the tool acts or after it, as the
// simulated backend's run_tool ends the program on Linux.

#include "platform/sim/machine.hpp"

namespace norvik::winsim {

enum class CallerFault { none, before, after };

// Counts this tool run (Windows only; on Linux the core counts its runs).
CallerFault count_tool_run(const sim::Machine& machine);
// Terminates the process that started this one.
void kill_caller();

}  // namespace norvik::winsim
