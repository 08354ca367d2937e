// Locks between processes: flock on a lock file that is never removed.
#include "platform/platform.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace norvik::platform {

Result<FileLock> FileLock::acquire(const std::filesystem::path& lock_file) {
    OwnedHandle file(::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    if (!file.valid()) return std::unexpected(os_error(std::error_code(errno, std::generic_category())));
    while (::flock(static_cast<int>(file.get()), LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        return std::unexpected(os_error(std::error_code(errno, std::generic_category())));
    }
    return FileLock(std::move(file));
}

}  // namespace norvik::platform
