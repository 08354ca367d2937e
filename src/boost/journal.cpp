/*
 * Manages journal.json, its journal.reverted record, and the copies moved aside as N-numbered
 * names. journal_read sorts what it finds into missing, damaged, folder, reverted or parsed
 * entries. journal_write replaces the journal and only then drops the record. Callers hold
 * journal_lock around each read-change-write cycle.
 */
#include "boost/journal.hpp"

#include "base/failure.hpp"
#include "boost/journal_reader.hpp"
#include "boost/journal_text.hpp"
#include "common/stored_file.hpp"

#include <system_error>

namespace norvik::boost {

namespace fs = std::filesystem;

fs::path journal_path(const fs::path& data_dir) { return data_dir / "journal.json"; }

namespace {

// The record holds a byte-for-byte copy of the journal that a revert finished.
fs::path record_path(const fs::path& data_dir) { return data_dir / "journal.reverted"; }

// The bytes match the record of a revert.
bool recorded_as_reverted(const fs::path& data_dir, std::string_view bytes) {
    // A missing or unreadable record counts as no match.
    const auto record = platform::read_file(record_path(data_dir));
    return record && *record == bytes;
}

std::expected<void, std::string> make_data_dir(const fs::path& data_dir) {
    if (auto made = platform::create_folders(data_dir); !made) return std::unexpected(made.error().text);
    return {};
}

}  // namespace

JournalRead journal_read(const fs::path& data_dir) {
    const fs::path path = journal_path(data_dir);
    auto text = platform::read_file(path);
    JournalRead read;
    if (!text) {
        // A missing journal is a plain read: no entries, not damaged, no text.
        if (is_missing(text.error())) return read;
        read.damaged = true;
        // Any other read failure marks the journal damaged. folder is set when the path resolves
        // to a folder, so the revert can move it aside.
        read.folder = platform::target_kind(path) == platform::PathKind::folder;
        read.read_error = text.error().text;
        return read;
    }
    // Checked before parsing, so bytes already reverted never turn into entries to undo again.
    if (recorded_as_reverted(data_dir, *text)) {
        read.reverted = true;
    } else if (auto entries = parse_journal_text(*text)) {
        read.entries = std::move(*entries);
    } else {
        read.damaged = true;
    }
    // The text is kept for damaged reads too, because salvage copies these bytes and reads what it
    // can from them.
    read.text = std::move(*text);
    return read;
}

// The flags are dropped here, so a damaged or reverted journal gives an empty list.
Entries journal_load(const fs::path& data_dir) { return journal_read(data_dir).entries; }

std::expected<void, std::string> journal_write(const fs::path& data_dir, const Entries& entries) {
    NORVIK_TRY(make_data_dir(data_dir));
    if (auto replaced = platform::replace_file(journal_path(data_dir), journal_text(entries)); !replaced) {
        return std::unexpected(replaced.error().text);
    }
    // Dropped only now: until the new bytes are in place the record still
    // speaks of the journal on disk. A change follows only once it is gone.
    if (!revert_recorded(data_dir)) return {};
    if (auto dropped = platform::remove_file(record_path(data_dir)); !dropped && !is_missing(dropped.error())) {
        return std::unexpected(dropped.error().text);
    }
    return {};
}

std::expected<void, std::string> record_reverted(const fs::path& data_dir, std::string_view bytes) {
    if (auto written = platform::replace_file(record_path(data_dir), bytes); !written) {
        return std::unexpected(written.error().text);
    }
    return {};
}

bool revert_recorded(const fs::path& data_dir) {
    // Only a regular file at the record's name counts as a record.
    return platform::entry_kind(record_path(data_dir)) == platform::PathKind::file;
}

std::expected<void, std::string> journal_clear(const fs::path& data_dir) {
    auto removed = platform::remove_file(journal_path(data_dir));
    // Only file_not_found counts as already deleted; any other failure comes back as its text.
    if (!removed && removed.error().code != platform::win_error::file_not_found) {
        return std::unexpected(removed.error().text);
    }
    return {};
}

std::expected<fs::path, std::string> keep_damaged_journal(const fs::path& data_dir, std::string_view bytes) {
    auto copy = first_free_name(data_dir, "journal.damaged", "json");
    // No free name: the error is returned unchanged, since the result type is the same.
    if (!copy) return copy;
    if (auto written = platform::replace_file(*copy, bytes); !written) return std::unexpected(written.error().text);
    return copy;
}

namespace {

std::expected<fs::path, std::string> move_journal_to(const fs::path& data_dir, std::string_view stem) {
    auto aside = first_free_name(data_dir, stem, "json");
    if (!aside) return aside;
    // The rename fails when no journal stands at the name.
    if (auto moved = platform::rename_path(journal_path(data_dir), *aside); !moved) {
        return std::unexpected(moved.error().text);
    }
    return aside;
}

}  // namespace

std::expected<fs::path, std::string> move_journal_aside(const fs::path& data_dir) {
    return move_journal_to(data_dir, "journal.retired");
}

std::expected<fs::path, std::string> move_damaged_journal_aside(const fs::path& data_dir) {
    return move_journal_to(data_dir, "journal.damaged");
}

std::expected<platform::FileLock, std::string> journal_lock(const fs::path& data_dir) {
    NORVIK_TRY(make_data_dir(data_dir));
    // The lock lasts as long as the returned FileLock, which the caller keeps for the whole revert
    // or apply.
    auto lock = platform::FileLock::acquire(data_dir / "journal.lock");
    if (!lock) return std::unexpected(lock.error().text);
    return std::move(*lock);
}

}  // namespace norvik::boost
