#include "shell/plugins/private_file.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace norvik::plugins {

namespace {

std::string os_error(const std::string& what) { return what + ": " + std::strerror(errno); }

std::expected<void, std::string> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::unexpected(os_error("writing the file failed"));
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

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
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)), finished_(std::exchange(other.finished_, true)) {}

NewPrivateFile::~NewPrivateFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!finished_) ::unlink(path_.c_str());
}

std::expected<void, std::string> NewPrivateFile::write(std::string_view bytes) { return write_all(fd_, bytes); }

std::expected<std::filesystem::path, std::string> NewPrivateFile::finish() {
    if (::fsync(fd_) != 0) return std::unexpected(os_error("flushing the file failed"));
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) return std::unexpected(os_error("closing the file failed"));
    finished_ = true;
    return path_;
}

std::expected<NewPrivateFile, std::string> PrivateDir::create_new_file(std::string_view name) const {
    if (name.empty() || name.find('/') != std::string_view::npos || name == "." || name == "..") {
        return std::unexpected("not a plain file name: " + std::string(name));
    }
    const auto file = path_ / std::string(name);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (fd < 0) return std::unexpected(os_error("creating " + file.string() + " failed"));
    NewPrivateFile created(file, fd);
    // The mode must not depend on the umask.
    if (::fchmod(fd, 0700) != 0) return std::unexpected(os_error("setting the file's mode failed"));
    return created;
}

std::expected<std::filesystem::path, std::string> PrivateDir::write_new_file(std::string_view name,
                                                                             std::string_view bytes) const {
    auto file = create_new_file(name);
    if (!file) return std::unexpected(file.error());
    if (auto written = file->write(bytes); !written) return std::unexpected(written.error());
    return file->finish();
}

}  // namespace norvik::plugins
