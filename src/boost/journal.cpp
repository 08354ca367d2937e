#include "boost/journal.hpp"

#include "base/failure.hpp"
#include "boost/journal_reader.hpp"
#include "boost/journal_text.hpp"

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

Entries journal_load(const fs::path& data_dir) {
    const auto text = platform::read_file(journal_path(data_dir));
    if (!text) return {};
    return parse_journal_text(*text).value_or(Entries{});
}

std::expected<void, std::string> journal_write(const fs::path& data_dir, const Entries& entries) {
    NORVIK_TRY(make_data_dir(data_dir));
    if (auto replaced = platform::replace_file(journal_path(data_dir), journal_text(entries)); !replaced) {
        return std::unexpected(replaced.error().text);
    }
    return {};
}

void journal_clear(const fs::path& data_dir) { (void)platform::remove_file(journal_path(data_dir)); }

std::expected<platform::FileLock, std::string> journal_lock(const fs::path& data_dir) {
    NORVIK_TRY(make_data_dir(data_dir));
    auto lock = platform::FileLock::acquire(data_dir / "journal.lock");
    if (!lock) return std::unexpected(lock.error().text);
    return std::move(*lock);
}

}  // namespace norvik::boost
