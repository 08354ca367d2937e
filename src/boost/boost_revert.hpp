#pragma once
// Undoing the session boost from journal entries.

#include "boost/boost_waits.hpp"
#include "boost/journal_entry.hpp"
#include "boost/restore_warnings.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace norvik::boost {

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
// left (emptied or moved aside, with a line, when it cannot be deleted). A
// damaged journal is first copied to a name of its own (journal.damaged-N.json,
// named in a line), and the entries that can still be read of it are
// reverted; while no copy can be made it stays as it is, unreverted.
// `keep_empty`: a journal with no entries stays as it is.
RestoreWarnings revert_journal_file(const std::filesystem::path& data_dir, bool keep_empty);

}  // namespace norvik::boost
