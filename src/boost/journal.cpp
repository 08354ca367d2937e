#include "boost/journal.hpp"

#include "boost/journal_text.hpp"
#include "platform/platform.hpp"

#include <exception>
#include <fstream>
#include <iterator>
#include <system_error>

namespace norvik::boost {

namespace fs = std::filesystem;

fs::path journal_path(const fs::path& data_dir) { return data_dir / "journal.json"; }

namespace {

// The whole file; absent when it cannot be read.
std::optional<std::string> read_whole(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in) return std::nullopt;
        std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (in.bad()) return std::nullopt;
        return text;
    } catch (const std::exception&) {  // the stream library reports some read errors this way
        return std::nullopt;
    }
}

}  // namespace

Entries journal_load(const fs::path& data_dir) {
    const auto text = read_whole(journal_path(data_dir));
    if (!text) return {};
    return parse_journal_text(*text).value_or(Entries{});
}

std::expected<void, std::string> journal_write(const fs::path& data_dir, const Entries& entries) {
    using Failure = std::unexpected<std::string>;
    std::error_code ec;
    fs::create_directories(data_dir, ec);
    if (ec) return Failure(platform::os_error(ec).text);

    const fs::path temp = data_dir / "journal.tmp";
    auto file = platform::WritableFile::create(temp);
    if (!file) return Failure(file.error().text);
    if (auto written = file->write(journal_text(entries)); !written) {
        return Failure(written.error().text);
    }
    if (auto flushed = file->flush(); !flushed) return Failure(flushed.error().text);
    fs::rename(temp, journal_path(data_dir), ec);
    if (ec) return Failure(platform::os_error(ec).text);
    // The rename lasts a crash only once the folder itself is on the disk.
    if (auto flushed = platform::flush_folder(data_dir); !flushed) {
        return Failure(flushed.error().text);
    }
    return {};  // the file closes here, after the rename
}

void journal_clear(const fs::path& data_dir) {
    std::error_code ec;
    fs::remove(journal_path(data_dir), ec);
}

}  // namespace norvik::boost
