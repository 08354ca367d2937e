#include "shell/plugins/private_file.hpp"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include <utility>

namespace norvik::plugins {

namespace {

std::string os_error(const std::string& what) { return what + ": " + std::strerror(errno); }

std::string failure(const std::string& what, const platform::OsError& error) { return what + ": " + error.text; }

}  // namespace

std::expected<PrivateDir, std::string> PrivateDir::create(std::string_view prefix) {
    std::error_code ec;
    const auto base = std::filesystem::temp_directory_path(ec);
    if (ec) return std::unexpected("no temporary folder: " + ec.message());
    std::string pattern = (base / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) return std::unexpected(os_error("creating a private folder failed"));
    return PrivateDir(pattern);  // mkdtemp makes it 0700
}

PrivateDir::PrivateDir(PrivateDir&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }

PrivateDir::~PrivateDir() {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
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
    finished_ = true;
    return path_;
}

std::expected<NewPrivateFile, std::string> PrivateDir::create_new_file(std::string_view name) const {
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
    if (auto written = file->write(bytes); !written) return std::unexpected(written.error());
    return file->finish();
}

}  // namespace norvik::plugins
