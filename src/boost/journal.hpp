#pragma once
// The restore journal: journal.json in the data folder, and the lock that
// keeps two processes from changing it at once.

#include "boost/journal_entry.hpp"

#include "platform/platform.hpp"

#include <expected>
#include <filesystem>
#include <string>

namespace norvik::boost {

std::filesystem::path journal_path(const std::filesystem::path& data_dir);

// The entries of journal.json; empty for a missing, unreadable or invalid file.
Entries journal_load(const std::filesystem::path& data_dir);

// Replaces journal.json with the entries, durably (the data folder is made
// when missing). On failure the operating-system error text; journal.json is
// then as it was (or, when only the folder flush failed, already the new list).
[[nodiscard]] std::expected<void, std::string> journal_write(const std::filesystem::path& data_dir,
                                               const Entries& entries);

// Deletes journal.json; every failure is ignored.
void journal_clear(const std::filesystem::path& data_dir);

// The journal's lock between processes (journal.lock in the data folder,
// made when missing), held for a whole read-change-write of the journal.
[[nodiscard]] std::expected<platform::FileLock, std::string> journal_lock(const std::filesystem::path& data_dir);

}  // namespace norvik::boost
