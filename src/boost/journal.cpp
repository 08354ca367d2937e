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

std::expected<void, std::string> make_data_dir(const fs::path& data_dir) {
    if (auto made = platform::create_folders(data_dir); !made) return std::unexpected(made.error().text);
    return {};
}

}  // namespace

JournalRead journal_read(const fs::path& data_dir) {
    auto text = platform::read_file(journal_path(data_dir));
    if (!text) {
        if (is_missing(text.error())) return {};
        return JournalRead{{}, true, std::nullopt, text.error().text};
    }
    if (auto entries = parse_journal_text(*text)) return JournalRead{std::move(*entries), false, std::nullopt, {}};
    return JournalRead{{}, true, std::move(*text), {}};
}

Entries journal_load(const fs::path& data_dir) { return journal_read(data_dir).entries; }

std::expected<void, std::string> journal_write(const fs::path& data_dir, const Entries& entries) {
    NORVIK_TRY(make_data_dir(data_dir));
    if (auto replaced = platform::replace_file(journal_path(data_dir), journal_text(entries)); !replaced) {
        return std::unexpected(replaced.error().text);
    }
    return {};
}

std::expected<void, std::string> journal_clear(const fs::path& data_dir) {
    auto removed = platform::remove_file(journal_path(data_dir));
    if (!removed && removed.error().code != platform::win_error::file_not_found) {
        return std::unexpected(removed.error().text);
    }
    return {};
}

std::expected<fs::path, std::string> keep_damaged_journal(const fs::path& data_dir, std::string_view bytes) {
    auto copy = first_free_name(data_dir, "journal.damaged", "json");
    if (!copy) return copy;
    if (auto written = platform::replace_file(*copy, bytes); !written) return std::unexpected(written.error().text);
    return copy;
}

std::expected<fs::path, std::string> move_journal_aside(const fs::path& data_dir) {
    auto aside = first_free_name(data_dir, "journal.retired", "json");
    if (!aside) return aside;
    if (auto moved = platform::rename_path(journal_path(data_dir), *aside); !moved) {
        return std::unexpected(moved.error().text);
    }
    return aside;
}

std::expected<platform::FileLock, std::string> journal_lock(const fs::path& data_dir) {
    NORVIK_TRY(make_data_dir(data_dir));
    auto lock = platform::FileLock::acquire(data_dir / "journal.lock");
    if (!lock) return std::unexpected(lock.error().text);
    return std::move(*lock);
}

}  // namespace norvik::boost
