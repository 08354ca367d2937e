#pragma once
// A file that nothing, root included, can replace, rename or remove while
// the guard lives: the file system's immutable flag (chattr +i).

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>

namespace norvik::test {

class UnreplaceableFile {
public:
    explicit UnreplaceableFile(std::filesystem::path path) : path_(std::move(path)) { set_ = set(true); }
    UnreplaceableFile(const UnreplaceableFile&) = delete;
    UnreplaceableFile& operator=(const UnreplaceableFile&) = delete;
    ~UnreplaceableFile() {
        if (set_) set(false);
    }
    // False where the file system has no such flag.
    bool is_set() const { return set_; }

private:
    bool set(bool on) const {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }

    std::filesystem::path path_;
    bool set_ = false;
};

}  // namespace norvik::test
