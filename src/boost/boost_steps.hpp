#pragma once
// The steps of the session boost. Each lasting step journals its undo entry
// before it changes anything; none of them fails the boost as a whole.

#include "boost/applied_step.hpp"
#include "boost/journal_list.hpp"

#include <chrono>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace norvik::boost {

// Switches to the High performance power plan.
AppliedStep apply_power_plan_step(JournalList& journal);

// Sets CpuPriorityClass 3 for every FiveM executable.
AppliedStep apply_priority_step(JournalList& journal);

// Stops one service when it runs.
AppliedStep apply_service_step(JournalList& journal, std::string_view name,
                               std::chrono::milliseconds stop_wait);

// Sets the core-parking minimum of the active scheme to 100 %.
AppliedStep apply_core_parking_step(JournalList& journal);

// The executables whose priority the boost raises: FiveM.exe and the
// GTAProcess executables below the FiveM application folder (ascending),
// then running FiveM images not listed yet.
std::vector<std::string> boost_executables();

// Adds every file below `folder` (up to `depth` levels, links followed) named
// "FiveM...GTAProcess.exe" to `names`.
void scan_gta_processes(const std::filesystem::path& folder, int depth,
                        std::set<std::string>& names);

}  // namespace norvik::boost
