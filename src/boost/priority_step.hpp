#pragma once
// The boost step of the CPU priority of FiveM's executables. It journals its
// undo entry before it changes anything, and its failure does not fail the
// boost as a whole.

#include "boost/applied_step.hpp"
#include "boost/journal_list.hpp"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace norvik::boost {

// Sets CpuPriorityClass 3 for every FiveM executable.
AppliedStep apply_priority_step(JournalList& journal);

// The executables whose priority the boost raises: FiveM.exe and the
// GTAProcess executables below the FiveM application folder (ascending),
// then running FiveM images not listed yet.
std::vector<std::string> boost_executables();

// Adds every file below `folder` (up to `depth` levels, links followed) named
// "FiveM...GTAProcess.exe" to `names`.
void scan_gta_processes(const std::filesystem::path& folder, int depth,
                        std::set<std::string>& names);

}  // namespace norvik::boost
