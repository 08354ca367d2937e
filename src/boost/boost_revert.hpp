#pragma once
// Undoing the session boost from journal entries.

#include "boost/boost_waits.hpp"
#include "boost/journal_entry.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace norvik::boost {

// One line per undo that did not happen (the tool could not start, or ran
// and refused), and one when the CPU priority root cannot be opened.
using RestoreWarnings = std::vector<std::string>;

struct RestoreOutcome {
    RestoreWarnings warnings;
    // The entries whose undo did not happen, in journal order; a later
    // revert retries them. Every undo is safe to repeat.
    Entries left;
};

// Undoes the entries (CPU priority first, then the others in journal order),
// then stops the janitor and releases the timer request. Never fails; does
// not touch the journal file.
RestoreOutcome restore_journal(const Entries& entries, const BoostWaits& waits);

// The whole revert of the journal on disk under the journal's lock: the
// entries left are written back, and the journal is deleted once none is
// left. `keep_unreadable`: a journal that reads as empty stays as it is.
RestoreWarnings revert_journal_file(const std::filesystem::path& data_dir, bool keep_unreadable);

}  // namespace norvik::boost
