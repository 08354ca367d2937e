// Durable writes on the host: fsync of the file, and of its folder after a rename.
#include "platform/platform.hpp"
#include "platform/sim/refusal_faults.hpp"
#include "platform/sim/write_faults.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace norvik::platform {

namespace {

// Wraps the current errno, so it must be called before any other call that may change errno.
OsError last_error() { return os_error(std::error_code(errno, std::generic_category())); }

int fd_of(const OwnedHandle& file) { return static_cast<int>(file.get()); }

}  // namespace

Result<WritableFile> WritableFile::create(const std::filesystem::path& path) {
    // The truncation is a lasting write: a kill after it leaves an empty file.
    sim_detail::CountedWrite counted;
    // Windows refuses to write over a read-only file, even for an administrator.
    if (is_read_only(path)) return std::unexpected(os_error(win_error::access_denied));
    // The read-only check comes first so that a refused create leaves the file's contents
    // untouched; O_TRUNC empties an existing file here.
    OwnedHandle file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!file.valid()) return std::unexpected(last_error());
    return WritableFile(std::move(file));
}

Result<WritableFile> WritableFile::create_private(const std::filesystem::path& path) {
    // O_EXCL fails when the path already exists and O_NOFOLLOW refuses a symbolic link there, so
    // this only succeeds on a file this call creates.
    OwnedHandle owned(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700));
    if (!owned.valid()) return std::unexpected(last_error());
    WritableFile file(std::move(owned));
    // The mode given to open is reduced by the umask, so fchmod sets 0700 exactly; on failure the
    // file just created is removed before returning.
    if (::fchmod(fd_of(file.file_), 0700) != 0) {
        const OsError error = last_error();
        ::unlink(path.c_str());
        return std::unexpected(error);
    }
    return file;
}

Result<void> WritableFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        // write may take fewer bytes than asked; the loop drops what was written and retries the
        // rest, and an interrupted call is simply repeated.
        const ssize_t n = ::write(fd_of(file_), bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(last_error());
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

Result<void> WritableFile::flush() {
    // fsync waits until the file's data and metadata reach the disk; a write alone does not.
    if (::fsync(fd_of(file_)) != 0) return std::unexpected(last_error());
    return {};
}

Result<void> flush_folder(const std::filesystem::path& folder) {
    // The refusal is matched against the folder's last name, so refuse.flush_folder ["CitizenFX"]
    // refuses any folder named CitizenFX, wherever it is.
    if (sim_detail::refused("flush_folder", folder.filename().string())) return std::unexpected(os_error(win_error::access_denied));
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(last_error());
    const int rc = ::fsync(fd);
    // errno is saved before close, which could overwrite it, so the fsync's own error is the one
    // reported.
    const int error = errno;
    ::close(fd);
    if (rc != 0) return std::unexpected(os_error(std::error_code(error, std::generic_category())));
    return {};
}

}  // namespace norvik::platform
