#pragma once
// The restore journal: journal.json in the data folder, and the lock that
// keeps two processes from changing it at once.

#include "boost/journal_entry.hpp"

#include "platform/platform.hpp"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace norvik::boost {

std::filesystem::path journal_path(const std::filesystem::path& data_dir);

// journal.json as found: missing (no entries, not damaged), whole, damaged
// (there but unreadable, or text the reader refuses), or already reverted.
struct JournalRead {
    Entries entries;
    bool damaged = false;
    // A folder, or a link to one, stands at the journal's name; damaged too.
    bool folder = false;
    // Its bytes are those a revert recorded as done (journal.reverted): it
    // stands for no boost, and goes once it can be deleted.
    bool reverted = false;
    // The bytes read; absent when there is no file or the read failed
    // (`read_error` then says why).
    std::optional<std::string> text;
    std::string read_error;

    // A journal with entries, or a damaged one, stands for a boost.
    bool boost_stands() const { return damaged || !entries.empty(); }
};
JournalRead journal_read(const std::filesystem::path& data_dir);

// The entries of journal.json; empty for a missing, unreadable or invalid file.
Entries journal_load(const std::filesystem::path& data_dir);

// Replaces journal.json with the entries, durably (the data folder is made
// when missing), then drops the record of a revert, which no longer speaks of
// these bytes. On failure the operating-system error text; journal.json is
// then as it was (or, when only the folder flush or the record's removal
// failed, already the new list).
[[nodiscard]] std::expected<void, std::string> journal_write(const std::filesystem::path& data_dir,
                                               const Entries& entries);

// Deletes journal.json; a missing file counts as deleted. The error text
// otherwise.
[[nodiscard]] std::expected<void, std::string> journal_clear(const std::filesystem::path& data_dir);

// Copies the bytes of a damaged journal to journal.damaged-N.json in the data
// folder, N the first number whose name is free, so an earlier copy is never
// replaced. The copy's path, or the error text.
[[nodiscard]] std::expected<std::filesystem::path, std::string> keep_damaged_journal(
    const std::filesystem::path& data_dir, std::string_view bytes);

// Renames journal.json to journal.retired-N.json, N the first free number:
// for a journal that is done with but cannot be deleted. The new path, or the
// error text.
[[nodiscard]] std::expected<std::filesystem::path, std::string> move_journal_aside(
    const std::filesystem::path& data_dir);

// Records that the journal of these exact bytes is reverted
// (journal.reverted, a copy of them), so that a journal that cannot be
// deleted no longer stands for a boost. The error text on failure.
[[nodiscard]] std::expected<void, std::string> record_reverted(const std::filesystem::path& data_dir,
                                                               std::string_view bytes);

// A revert is on record: one ended since the journal was last written.
bool revert_recorded(const std::filesystem::path& data_dir);

// Renames whatever stands at journal.json (a folder, a link) to
// journal.damaged-N.json, N the first free number. The new path, or the
// error text.
[[nodiscard]] std::expected<std::filesystem::path, std::string> move_damaged_journal_aside(
    const std::filesystem::path& data_dir);

// The journal's lock between processes (journal.lock in the data folder,
// made when missing), held for a whole read-change-write of the journal.
[[nodiscard]] std::expected<platform::FileLock, std::string> journal_lock(const std::filesystem::path& data_dir);

}  // namespace norvik::boost
