#pragma once
// The undo of the CPU priority values the boost set.

#include "boost/journal_entry.hpp"
#include "boost/restore_warnings.hpp"

#include <vector>

namespace norvik::boost {

// The CPU priority undo of every Ifeo entry: `done[i]` is set for each entry
// i that was undone. One line when the root cannot be opened, and one per
// entry whose registry change failed.
void restore_priorities(const Entries& entries, std::vector<bool>& done, RestoreWarnings& warnings);

}  // namespace norvik::boost
