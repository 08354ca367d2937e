// Folder listings: readdir's entry types, and each file's size read relative
// to the open folder, so that a walk of a deep tree does not resolve every
// file's full path again.
#include "platform/platform.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

namespace norvik::platform {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

OsError last_error() { return os_error(std::error_code(errno, std::system_category())); }

FolderEntry::Kind kind_of_mode(mode_t mode) {
    if (S_ISREG(mode)) return FolderEntry::Kind::file;
    if (S_ISDIR(mode)) return FolderEntry::Kind::folder;
    if (S_ISLNK(mode)) return FolderEntry::Kind::link;
    return FolderEntry::Kind::other;
}

// Kind and size of one entry; false when they cannot be read.
bool read_entry(int folder_fd, const dirent& entry, FolderEntry& out) {
    if (entry.d_type == DT_DIR) {
        out.kind = FolderEntry::Kind::folder;
        return true;
    }
    if (entry.d_type == DT_LNK) {
        out.kind = FolderEntry::Kind::link;
        return true;
    }
    struct stat facts {};
    if (::fstatat(folder_fd, entry.d_name, &facts, AT_SYMLINK_NOFOLLOW) != 0) return false;
    out.kind = kind_of_mode(facts.st_mode);
    if (out.kind == FolderEntry::Kind::file || out.kind == FolderEntry::Kind::other)
        out.size = static_cast<std::uint64_t>(facts.st_size);
    return true;
}

}  // namespace

Result<std::vector<FolderEntry>> list_folder(const std::filesystem::path& folder) {
    std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir) return std::unexpected(last_error());
    const int folder_fd = ::dirfd(dir.get());

    std::vector<FolderEntry> entries;
    while (true) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (entry == nullptr) break;
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        FolderEntry item;
        if (!read_entry(folder_fd, *entry, item)) continue;
        item.name = entry->d_name;
        entries.push_back(std::move(item));
    }
    if (errno != 0) return std::unexpected(last_error());
    return entries;
}

}  // namespace norvik::platform
