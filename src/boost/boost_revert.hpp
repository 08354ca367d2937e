#pragma once
// Undoing the session boost from journal entries.

#include "boost/journal_entry.hpp"

#include <string>
#include <vector>

namespace norvik::boost {

// One line per undo whose tool could not start, and one when the CPU
// priority root cannot be opened.
using RestoreWarnings = std::vector<std::string>;

// Undoes the entries (CPU priority first, then the others in journal order),
// then stops the janitor and releases the timer request. Never fails; does
// not touch the journal file.
RestoreWarnings restore_journal(const Entries& entries);

}  // namespace norvik::boost
