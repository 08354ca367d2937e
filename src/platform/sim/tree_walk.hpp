#pragma once
// A depth-first walk of a folder tree through descriptors opened relative to
// their parent with O_NOFOLLOW | O_DIRECTORY, so a link is never entered.
//
// Each folder's names are read whole when it is entered; only the folders of
// the current path are remembered. At most `open_limit` of their descriptors
// stay open: deeper, the oldest is closed and later reopened from its child
// through "..", which must be the same folder (device and inode) as before,
// or the walk stops with an error. So any depth works within a small
// descriptor budget, and each folder is opened at most twice per deeper
// subtree, keeping the walk linear in the entries.

#include "platform/platform.hpp"

#include <string>

namespace norvik::platform::sim {

// What the walk does with each entry. The descriptor passed is the open
// folder that holds the entry.
class TreeVisitor {
public:
    virtual ~TreeVisitor() = default;
    // An entry that is not a folder: a file, a link, anything else. Answers
    // true when the entry turned out to be a folder after all (its kind
    // changed since the listing), so the walk tries to enter it.
    virtual bool other(int folder_fd, const std::string& name, unsigned char type) = 0;
    // A folder that cannot be opened for a reason other than being a link
    // or not a folder (access denied, say); `error` is its errno.
    virtual void unopened(int folder_fd, const std::string& name, int error) = 0;
    // A folder whose entries were all visited.
    virtual void left(int folder_fd, const std::string& name) = 0;
};

inline constexpr int open_limit = 64;

// Walks below the open folder `root_fd`, which the walk takes over and
// closes. Fails only when a folder reopened through ".." is not the one left
// (the tree was moved during the walk); the walk stops there.
[[nodiscard]] Result<void> walk_tree(int root_fd, TreeVisitor& visitor);

// Opens a folder by path without following a link at its last component.
[[nodiscard]] Result<int> open_folder_nofollow(const std::filesystem::path& folder);

OsError errno_os_error(int error);

}  // namespace norvik::platform::sim
