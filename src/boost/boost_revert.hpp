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

// What a revert of the journal file does where no boost stands.
enum class WithoutBoost {
    // boost_off: a journal without entries is deleted, and what this process
    // holds for a boost (the janitor, the timer request) ends.
    end_session,
    // The start-up hook: a journal without entries stays on disk, and no
    // revert runs.
    leave_as_is,
};

// How a revert of the journal file ended.
enum class RevertEnd {
    no_boost,          // no journal stood for a boost
    reverted,          // every entry is undone
    partly_reverted,   // entries are left in the journal for the next try
    nothing_readable,  // a damaged journal, kept in a copy, of which no entry could be read
    not_reverted,      // the journal stays as it is, unreverted
};

struct JournalRevert {
    RestoreWarnings warnings;
    RevertEnd end = RevertEnd::no_boost;
};

// The whole revert of the journal on disk under the journal's lock: the
// entries left are written back, and the journal is deleted once none is
// left (its bytes recorded as reverted first; emptied or moved aside, with
// a line, when it cannot be deleted). A damaged journal is first copied to a
// name of its own (journal.damaged-N.json, named in a line), and the entries
// that can still be read of it are reverted; while no copy can be made it
// stays as it is, unreverted. A folder in the journal's place is moved aside.
// `journal_expected`: this process's boost wrote the journal, so finding none
// with no revert on record means it was deleted under the boost, which a
// line says.
JournalRevert revert_journal_file(const std::filesystem::path& data_dir, WithoutBoost without_boost,
                                  bool journal_expected);

}  // namespace norvik::boost
