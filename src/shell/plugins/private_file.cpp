/*
 * Owns a private temporary folder and the new files written into it, and cleans up in destructors.
 * PrivateDir removes its whole tree when destroyed, and NewPrivateFile deletes its file unless
 * finish has flushed and closed it. A move hands ownership on and leaves the source with nothing
 * to clean, so each cleanup happens once.
 */
#include "shell/plugins/private_file.hpp"

#include <utility>

namespace norvik::plugins {

namespace {

std::string failure(const std::string& what, const platform::OsError& error) { return what + ": " + error.text; }

}  // namespace

std::expected<PrivateDir, std::string> PrivateDir::create(std::string_view prefix) {
    auto folder = platform::create_private_folder(prefix);
    if (!folder) return std::unexpected(failure("creating a private folder failed", folder.error()));
    return PrivateDir(std::move(*folder));
}

// Clearing the source's path turns its destructor into a no-op, so only the object that now owns
// the folder removes it.
PrivateDir::PrivateDir(PrivateDir&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }

PrivateDir::~PrivateDir() {
    // Removal errors are dropped, because a destructor has no way to report them.
    if (path_.empty()) return;
    (void)platform::remove_tree(path_, false);
}

NewPrivateFile::NewPrivateFile(NewPrivateFile&& other) noexcept
    : path_(std::move(other.path_)), file_(std::move(other.file_)), finished_(std::exchange(other.finished_, true)) {}

NewPrivateFile::~NewPrivateFile() {
    if (finished_) return;
    (void)file_.close();
    (void)platform::remove_file(path_);
}

std::expected<void, std::string> NewPrivateFile::write(std::string_view bytes) {
    auto written = file_.write(bytes);
    if (!written) return std::unexpected(failure("writing the file failed", written.error()));
    return {};
}

std::expected<std::filesystem::path, std::string> NewPrivateFile::finish() {
    if (auto flushed = file_.flush(); !flushed)
        return std::unexpected(failure("flushing the file failed", flushed.error()));
    if (auto closed = file_.close(); !closed)
        return std::unexpected(failure("closing the file failed", closed.error()));
    // Set only after both flush and close succeed; on a failure, the destructor still removes the
    // partial file.
    finished_ = true;
    return path_;
}

std::expected<NewPrivateFile, std::string> PrivateDir::create_new_file(std::string_view name) const {
    // Refusing empty names, "/", "." and ".." keeps the new file directly inside the folder.
    if (name.empty() || name.find('/') != std::string_view::npos || name == "." || name == "..") {
        return std::unexpected("not a plain file name: " + std::string(name));
    }
    const auto file = path_ / std::string(name);
    auto created = platform::WritableFile::create_private(file);
    if (!created) return std::unexpected(failure("creating " + file.string() + " failed", created.error()));
    return NewPrivateFile(file, std::move(*created));
}

std::expected<std::filesystem::path, std::string> PrivateDir::write_new_file(std::string_view name,
                                                                             std::string_view bytes) const {
    auto file = create_new_file(name);
    if (!file) return std::unexpected(file.error());
    // If the write fails, the file goes out of scope unfinished, and its destructor removes what
    // was written.
    if (auto written = file->write(bytes); !written) return std::unexpected(written.error());
    return file->finish();
}

}  // namespace norvik::plugins
