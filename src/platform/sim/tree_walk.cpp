#include "platform/sim/tree_walk.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

namespace norvik::platform::sim {

namespace {

constexpr int folder_flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

struct Entry {
    std::string name;
    unsigned char type = DT_UNKNOWN;
};

// One folder of the current path. `dir` owns `fd` while the folder's first
// descriptor is open; a reopened folder holds a bare descriptor.
struct Frame {
    int fd = -1;
    DIR* dir = nullptr;
    std::string name;  // within the parent
    std::vector<Entry> entries;
    std::size_t next = 0;
    dev_t dev = 0;
    ino_t ino = 0;

    void close() {
        if (dir != nullptr) ::closedir(dir);
        else if (fd >= 0) ::close(fd);
        dir = nullptr;
        fd = -1;
    }
};

bool dot_name(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

// Takes over `fd` and reads the folder's names; false (and `fd` closed) when
// the folder cannot be read at all.
bool enter(int fd, std::string name, Frame& frame) {
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return false;
    }
    frame.fd = fd;
    frame.dir = dir;
    frame.name = std::move(name);
    while (const dirent* entry = ::readdir(dir)) {
        if (dot_name(entry->d_name)) continue;
        frame.entries.push_back({entry->d_name, entry->d_type});
    }
    return true;
}

// Closes the descriptor of a folder deep above the current one, noting which
// folder it was so that a reopening can be checked.
void park(Frame& frame) {
    if (frame.fd < 0) return;
    struct stat facts {};
    if (::fstat(frame.fd, &facts) == 0) {
        frame.dev = facts.st_dev;
        frame.ino = facts.st_ino;
    }
    frame.close();
}

// Reopens a parked folder through its child's "..".
bool unpark(Frame& parent, int child_fd) {
    const int fd = ::openat(child_fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat facts {};
    if (::fstat(fd, &facts) != 0 || facts.st_dev != parent.dev || facts.st_ino != parent.ino) {
        ::close(fd);
        return false;
    }
    parent.fd = fd;
    return true;
}

void close_all(std::vector<Frame>& stack) {
    for (Frame& frame : stack) frame.close();
}

}  // namespace

OsError errno_os_error(int error) { return os_error(std::error_code(error, std::generic_category())); }

Result<int> open_folder_nofollow(const std::filesystem::path& folder) {
    std::string text = folder.native();
    // A trailing separator would make the system follow a link there.
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    const int fd = ::open(text.c_str(), folder_flags);
    if (fd < 0) return std::unexpected(errno_os_error(errno));
    return fd;
}

Result<void> walk_tree(int root_fd, TreeVisitor& visitor) {
    std::vector<Frame> stack(1);
    if (!enter(root_fd, {}, stack.front())) return {};

    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.entries.size()) {
            if (stack.size() == 1) break;
            Frame& parent = stack[stack.size() - 2];
            if (parent.fd < 0 && !unpark(parent, top.fd)) {
                close_all(stack);
                return std::unexpected(os_error(win_error::path_not_found));
            }
            const std::string name = std::move(top.name);
            top.close();
            stack.pop_back();
            visitor.left(stack.back().fd, name);
            continue;
        }

        Entry& entry = top.entries[top.next++];
        const bool listed_folder = entry.type == DT_DIR || entry.type == DT_UNKNOWN;
        if (!listed_folder && !visitor.other(top.fd, entry.name, entry.type)) continue;

        const int fd = ::openat(top.fd, entry.name.c_str(), folder_flags);
        if (fd < 0) {
            const int error = errno;
            // A link, or no folder any more: never entered.
            if (error == ELOOP || error == ENOTDIR) {
                if (listed_folder) (void)visitor.other(top.fd, entry.name, DT_UNKNOWN);
            } else {
                visitor.unopened(top.fd, entry.name, error);
            }
            continue;
        }
        const int parent_fd = top.fd;
        std::string name = std::move(entry.name);
        Frame child;
        if (!enter(fd, name, child)) {
            visitor.unopened(parent_fd, name, errno);
            continue;
        }
        stack.push_back(std::move(child));
        if (stack.size() > static_cast<std::size_t>(open_limit))
            park(stack[stack.size() - 1 - static_cast<std::size_t>(open_limit)]);
    }
    close_all(stack);
    return {};
}

}  // namespace norvik::platform::sim
