// File work on the host: whole reads, durable replace, copy, removal, rename.
#include "base/failure.hpp"
#include "platform/platform.hpp"
#include "platform/sim/state_file.hpp"
#include "platform/sim/refusal_faults.hpp"
#include "platform/sim/stale_siblings.hpp"
#include "platform/sim/write_faults.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>

namespace norvik::platform {

namespace fs = std::filesystem;

namespace {

OsError errno_error(int error) { return os_error(std::error_code(error, std::generic_category())); }
// Reads `errno` at the moment of the call, so it must run straight after the failing call, before
// anything else can change `errno`.
OsError last_error() { return errno_error(errno); }

int fd_of(const OwnedHandle& file) { return static_cast<int>(file.get()); }

// Short writes are continued from where they stopped by dropping the written prefix. An
// interrupted write is retried.
Result<void> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(last_error());
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

// A sibling name no other writer, in this process or another, uses now.
fs::path unique_sibling(const fs::path& target) {
    // The atomic counter keeps threads of this process apart, and the pid keeps processes apart.
    // For example, the third call in process 4211 for `state.json` gives `state.json.4211.2.tmp`.
    static std::atomic<unsigned> counter{0};
    std::string ending = ".";
    ending += std::to_string(::getpid());
    ending += '.';
    ending += std::to_string(counter++);
    ending += ".tmp";
    fs::path temporary = target;
    temporary += ending;
    return temporary;
}

Result<void> write_flushed(const fs::path& path, std::string_view bytes, mode_t mode) {
    // `O_EXCL` fails if the name already exists rather than writing into another writer's file.
    // The file stays 0600 while it is filled, then `fchmod` sets the final mode, which the umask
    // does not reduce.
    const OwnedHandle file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!file.valid()) return std::unexpected(last_error());
    NORVIK_TRY(write_all(fd_of(file), bytes));
    if (::fchmod(fd_of(file), mode) != 0) return std::unexpected(last_error());
    // `fsync` makes the contents durable before the rename can expose them under the target's
    // name.
    if (::fsync(fd_of(file)) != 0) return std::unexpected(last_error());
    return {};
}

// `counted_rename`: the rename is a write point of its own, so that a kill
// can fall between the temporary file and the rename.
Result<void> replace_with_mode(const fs::path& target, std::string_view bytes, mode_t mode,
                               bool counted_rename = false) {
    // Simulated disk-full is decided by file name, before any file is made.
    if (sim_detail::disk_full_for(target.filename().string())) return std::unexpected(errno_error(ENOSPC));
    sim_detail::remove_stale_siblings(target);
    const fs::path temporary = unique_sibling(target);
    auto written = write_flushed(temporary, bytes, mode);
    std::optional<sim_detail::CountedWrite> rename_point;
    // The counted write point exists only once the temporary file is complete, and it lasts
    // through the rename and the folder flush.
    if (written && counted_rename) rename_point.emplace();
    // `rename` replaces the target in one step, so readers see either the old contents or the new
    // ones.
    if (written && ::rename(temporary.c_str(), target.c_str()) != 0) written = std::unexpected(last_error());
    if (!written) {
        ::unlink(temporary.c_str());
        return written;
    }
    // Flushing the folder makes the rename itself durable. A bare file name uses the current
    // folder.
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    return flush_folder(folder);
}

// Windows refuses to write over a read-only file, even for an administrator.
Result<void> refuse_read_only(const fs::path& target) {
    if (is_read_only(target)) return std::unexpected(os_error(win_error::access_denied));
    return {};
}

// The file a path leads to, a link followed; for a link that leads nowhere
// yet, the path its last link names, so that the file is made there.
fs::path final_file(const fs::path& target) {
    struct stat facts {};
    // If the path is not a link, or `lstat` fails (for example, nothing is there), the path is
    // used as given.
    if (::lstat(target.c_str(), &facts) != 0 || !S_ISLNK(facts.st_mode)) return target;
    // `realpath` succeeds only when the whole chain of links ends at something that exists.
    if (char* real = ::realpath(target.c_str(), nullptr)) {
        fs::path resolved(real);
        std::free(real);
        return resolved;
    }
    fs::path next = target;
    // For a dangling chain, links are followed by hand, at most 40 hops so a cycle cannot loop
    // forever. A relative link is taken from the link's own folder: `/a/link` naming `b/x` gives
    // `/a/b/x`.
    for (int hops = 0; hops < 40 && ::lstat(next.c_str(), &facts) == 0 && S_ISLNK(facts.st_mode); ++hops) {
        std::error_code ec;
        const fs::path named = fs::read_symlink(next, ec);
        // An unreadable link gives up and keeps the original path.
        if (ec) return target;
        next = named.is_absolute() ? named : next.parent_path() / named;
    }
    return next;
}

}  // namespace

Result<std::string> read_file(const fs::path& path) {
    // Simulated refusals are decided by file name, before the file is opened.
    if (sim_detail::refused("read_file", path.filename().string())) return std::unexpected(os_error(win_error::access_denied));
    const OwnedHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) return std::unexpected(last_error());
    struct stat facts {};
    if (::fstat(fd_of(file), &facts) != 0) return std::unexpected(last_error());
    // Folders and other non-regular files are refused with the error for a folder.
    if (!S_ISREG(facts.st_mode)) return std::unexpected(errno_error(EISDIR));
    // Read straight into the text, sized as the file is and not filled
    // first; a file that grows meanwhile is read on to its end.
    std::string bytes;
    // One byte more than the file's size, so a read that fills the whole buffer means the file has
    // grown. A 100-byte file gets 101 bytes of room, stops at 100, and is returned.
    std::size_t room = static_cast<std::size_t>(facts.st_size) + 1;
    for (;;) {
        int read_error = 0;
        const std::size_t held = bytes.size();
        // The callback returns how much was filled. Room beyond that is cut off, so the text holds
        // only bytes that were read.
        bytes.resize_and_overwrite(held + room, [&](char* data, std::size_t size) {
            std::size_t filled = held;
            while (filled < size) {
                const ssize_t n = ::read(fd_of(file), data + filled, size - filled);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) read_error = errno;
                if (n <= 0) break;
                filled += static_cast<std::size_t>(n);
            }
            return filled;
        });
        if (read_error != 0) return std::unexpected(errno_error(read_error));
        // Falling short of the room given means the end of the file was reached.
        if (bytes.size() < held + room) return bytes;
        // Otherwise the room grows by the current size, doubling the buffer on each pass.
        room = bytes.size();
    }
}

Result<void> sim_detail::replace_state_file(const fs::path& target, std::string_view bytes) {
    // State files are written 0644, without the refusal and read-only checks that `replace_file`
    // adds.
    return replace_with_mode(target, bytes, 0644);
}

Result<void> replace_file(const fs::path& target, std::string_view bytes) {
    if (sim_detail::refused("replace_file", target.filename().string())) return std::unexpected(os_error(win_error::access_denied));
    // The counted write point covers the whole replace, including the read-only check.
    sim_detail::CountedWrite counted;
    NORVIK_TRY(refuse_read_only(target));
    return sim_detail::replace_state_file(target, bytes);
}

bool is_read_only(const fs::path& path) {
    struct stat facts {};
    // A missing path, a folder, or anything that is not a regular file is not read-only.
    if (::stat(path.c_str(), &facts) != 0 || !S_ISREG(facts.st_mode)) return false;
    // A file without any permission is locked (access denied), not read-only.
    const bool readable = (facts.st_mode & (S_IRUSR | S_IRGRP | S_IROTH)) != 0;
    // For example, 0444 is read-only, while 0000 is not, because no one may read it.
    return readable && (facts.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

Result<void> replace_keeping(const fs::path& target, std::string_view bytes) {
    sim_detail::CountedWrite counted;
    // Writing to the file the link leads to keeps the link itself in place.
    const fs::path file = final_file(target);
    struct stat facts {};
    mode_t mode = 0644;
    // Keeps the permission, setuid, setgid and sticky bits of an existing file. A new file gets
    // 0644.
    if (::stat(file.c_str(), &facts) == 0) mode = facts.st_mode & 07777;
    else if (errno != ENOENT) return std::unexpected(last_error());
    // Any `stat` error other than a missing file stops the replace.
    return replace_with_mode(file, bytes, mode, /*counted_rename=*/true);
}

Result<void> remove_empty_folder(const fs::path& folder) {
    sim_detail::CountedWrite counted;
    // `rmdir` removes only empty folders. A non-empty folder fails with `errno` translated.
    if (::rmdir(folder.c_str()) == 0) return {};
    return std::unexpected(last_error());
}

Result<void> copy_file(const fs::path& from, const fs::path& to) {
    const OwnedHandle source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (!source.valid()) return std::unexpected(last_error());
    struct stat facts {};
    if (::fstat(fd_of(source), &facts) != 0) return std::unexpected(last_error());
    if (!S_ISREG(facts.st_mode)) return std::unexpected(errno_error(EISDIR));
    // Checked before the open, because `O_TRUNC` would otherwise empty the file even where Windows
    // would refuse.
    NORVIK_TRY(refuse_read_only(to));
    // An existing target keeps its mode and is truncated. A new one is created 0644, reduced by
    // the umask.
    const OwnedHandle target(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!target.valid()) return std::unexpected(last_error());
    // Copies in 64 KiB pieces on the stack, with interrupted reads retried.
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd_of(source), chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(last_error());
        }
        // End of the source ends the copy.
        if (n == 0) return {};
        if (auto written = write_all(fd_of(target), std::string_view(chunk, static_cast<std::size_t>(n))); !written) {
            return written;
        }
    }
}

Result<void> remove_file(const fs::path& path) {
    if (sim_detail::refused("remove_file", path.filename().string())) return std::unexpected(os_error(win_error::access_denied));
    sim_detail::CountedWrite counted;
    // `unlink` fails on a folder, so only files are removed here.
    if (::unlink(path.c_str()) == 0) return {};
    return std::unexpected(last_error());
}

Result<void> rename_path(const fs::path& from, const fs::path& to) {
    if (sim_detail::refused("rename_path", from.filename().string())) return std::unexpected(os_error(win_error::access_denied));
    // renameat2(RENAME_NOREPLACE) is not in every libc; link-free check first.
    struct stat facts {};
    // `lstat` does not follow links, so even a dangling link at `to` counts as taken and gives
    // `EEXIST`.
    if (::lstat(to.c_str(), &facts) == 0) return std::unexpected(errno_error(EEXIST));
    if (::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(last_error());
    return {};
}

}  // namespace norvik::platform
