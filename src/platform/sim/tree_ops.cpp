// tree_size and remove_tree on the host: the walk of tree_walk.hpp, with
// files measured and removed relative to their open folder.
#include "base/failure.hpp"
#include "platform/platform.hpp"
#include "platform/sim/tree_walk.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

namespace norvik::platform {

namespace fs = std::filesystem;

namespace {

// Adds st_size for each entry that is neither a folder nor a link, reading it with
// AT_SYMLINK_NOFOLLOW; true marks a folder for the walk to enter.
class SizeVisitor final : public sim::TreeVisitor {
public:
    std::uint64_t total = 0;

    bool other(int folder_fd, const std::string& name, unsigned char type) override {
        if (type == DT_LNK) return false;  // a link counts 0
        struct stat facts {};
        // An entry that vanished or cannot be stat'ed adds nothing.
        if (::fstatat(folder_fd, name.c_str(), &facts, AT_SYMLINK_NOFOLLOW) != 0) return false;
        if (S_ISDIR(facts.st_mode)) return true;
        if (!S_ISLNK(facts.st_mode)) total += static_cast<std::uint64_t>(facts.st_size);
        return false;
    }
    void unopened(int, const std::string&, int) override {}
    void left(int, const std::string&) override {}
};

class RemoveVisitor final : public sim::TreeVisitor {
public:
    std::optional<OsError> first_error;

    // Only the first error is kept; ENOENT is ignored because an entry already gone is what
    // removal wants.
    void note(int error) {
        if (error != ENOENT && !first_error) first_error = sim::errno_os_error(error);
    }
    bool other(int folder_fd, const std::string& name, unsigned char) override {
        // Without AT_REMOVEDIR, unlinkat fails with EISDIR on a folder, which is how a folder is
        // told apart here.
        if (::unlinkat(folder_fd, name.c_str(), 0) == 0) return false;
        if (errno == EISDIR) return true;
        note(errno);
        return false;
    }
    void unopened(int folder_fd, const std::string& name, int error) override {
        // An empty folder goes even when it cannot be read.
        if (::unlinkat(folder_fd, name.c_str(), AT_REMOVEDIR) != 0) note(error);
    }
    // Removes a folder after its contents were visited; a failure such as ENOTEMPTY is noted.
    void left(int folder_fd, const std::string& name) override {
        if (::unlinkat(folder_fd, name.c_str(), AT_REMOVEDIR) != 0) note(errno);
    }

    Result<void> result() const {
        if (first_error) return std::unexpected(*first_error);
        return {};
    }
};

Result<void> empty_open_folder(int fd, RemoveVisitor& visitor) {
    NORVIK_TRY(sim::walk_tree(fd, visitor));
    return visitor.result();
}

// The folder's last component, and its parent opened with links followed.
struct Placed {
    int parent_fd = -1;
    std::string name;
};

// A trailing slash is dropped first, so "/tmp/x/" places x in /tmp; ".", ".." and the root give no
// usable name and are rejected as invalid_parameter.
Result<Placed> place(const fs::path& folder) {
    fs::path path = folder;
    if (!path.has_filename()) path = path.parent_path();
    const std::string name = path.filename().native();
    if (name.empty() || name == "." || name == "..")
        return std::unexpected(os_error(win_error::invalid_parameter));
    const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
    // The parent is opened with links followed; only the last component is later guarded by
    // O_NOFOLLOW.
    const int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(sim::errno_os_error(errno));
    return Placed{fd, name};
}

}  // namespace

Result<std::uint64_t> tree_size(const fs::path& folder) {
    // The top folder is opened without following a link.
    const auto fd = sim::open_folder_nofollow(folder);
    if (!fd) return failure_of(fd);
    SizeVisitor visitor;
    NORVIK_TRY(sim::walk_tree(*fd, visitor));
    return visitor.total;
}

Result<void> remove_tree(const fs::path& folder, bool keep_folder) {
    RemoveVisitor visitor;
    // keep_folder empties the folder but leaves it in place.
    if (keep_folder) {
        const auto fd = sim::open_folder_nofollow(folder);
        if (!fd) return failure_of(fd);
        return empty_open_folder(*fd, visitor);
    }

    const auto placed = place(folder);
    if (!placed) return failure_of(placed);
    const int parent_fd = placed->parent_fd;
    const char* name = placed->name.c_str();
    const int fd = ::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        int error = errno;
        // A link or a file at the folder's place goes as itself.
        if (error == ELOOP || error == ENOTDIR) error = ::unlinkat(parent_fd, name, 0) == 0 ? 0 : errno;
        ::close(parent_fd);
        if (error != 0) return std::unexpected(sim::errno_os_error(error));
        return {};
    }
    // The folder is removed from its parent even after emptying failed, noting any error from
    // that; a failure from emptying is returned first, then the visitor's first error.
    const auto emptied = empty_open_folder(fd, visitor);
    visitor.left(parent_fd, placed->name);
    ::close(parent_fd);
    if (!emptied) return emptied;
    return visitor.result();
}

}  // namespace norvik::platform
