#pragma once
// Undoing the session boost from journal entries.

#include "boost/boost_waits.hpp"
#include "boost/journal_entry.hpp"

#include <filesystem>
#include <optional>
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

// The CPU priority undo of every Ifeo entry: `done[i]` is set for each entry
// i that was undone. One line when the root cannot be opened, and one per
// entry whose registry change failed.
void restore_priorities(const Entries& entries, std::vector<bool>& done, RestoreWarnings& warnings);

// The undo of a service the boost stopped: waits (bounded) while it is still
// stopping, then starts it. Done when it runs or starts again, and when it no
// longer exists (with a line); otherwise kept, with the failure line.
struct ServiceUndo {
    bool done = false;
    std::optional<std::string> line;
};
ServiceUndo restore_service(const Service& entry, const BoostWaits& waits);

// The whole revert of the journal on disk under the journal's lock: the
// entries left are written back, and the journal is deleted once none is
// left. `keep_unreadable`: a journal that reads as empty stays as it is.
RestoreWarnings revert_journal_file(const std::filesystem::path& data_dir, bool keep_unreadable);

}  // namespace norvik::boost
