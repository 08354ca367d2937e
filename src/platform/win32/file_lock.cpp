// Locks between processes: LockFileEx on a lock file that is never removed.
// The lock file is held open without delete sharing: while a process holds
// the lock, no other can delete, rename or replace the file and so make a
// second file that another process would lock at the same time.
#include "platform/win32/file_handles.hpp"

#include "base/failure.hpp"

#include <utility>

namespace norvik::platform {

Result<FileLock> FileLock::acquire(const std::filesystem::path& lock_file) {
    auto file = win32::open_file(lock_file, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, 0,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE);
    if (!file) return failure_of(file);
    OVERLAPPED whole{};
    if (!::LockFileEx(file->get(), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
        return std::unexpected(win32::last_error());
    }
    return FileLock(std::move(*file).owned());
}

}  // namespace norvik::platform
