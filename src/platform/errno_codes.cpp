#include "platform/errno_codes.hpp"

#include <array>
#include <cerrno>

namespace norvik::platform {

namespace {

struct Pair {
    int error;
    std::uint32_t code;
};

// Where several Windows codes fit, the one the file and process calls give.
constexpr std::array<Pair, 26> pairs{{
    {EPERM, 5},          // access denied
    {ENOENT, 2},         // file not found
    {EIO, 1117},         // I/O device error
    {ENOEXEC, 193},      // not a valid Win32 application
    {EBADF, 6},          // invalid handle
    {ENOMEM, 8},         // not enough memory
    {EACCES, 5},
    {EBUSY, 32},         // sharing violation
    {EEXIST, 80},        // file exists
    {EXDEV, 17},         // not same device
    {ENOTDIR, 3},        // path not found
    {EISDIR, 5},         // a folder opened as a file: access denied
    {EINVAL, 87},        // invalid parameter
    {ENFILE, 4},         // too many open files
    {EMFILE, 4},
    {ETXTBSY, 32},
    {EFBIG, 223},        // file too large
    {ENOSPC, 112},       // disk full
    {EROFS, 19},         // write protected
    {EPIPE, 109},        // broken pipe
    {ENAMETOOLONG, 206}, // file name too long
    {ENOSYS, 120},       // function not supported on this system
    {ENOTEMPTY, 145},    // directory not empty
    {ELOOP, 1921},       // name cannot be resolved
    {EAGAIN, 33},        // lock violation
    {EINTR, 1223},       // operation cancelled
}};

}  // namespace

std::uint32_t windows_code_of_errno(int error) {
    for (const Pair& pair : pairs) {
        if (pair.error == error) return pair.code;
    }
    return 31;
}

}  // namespace norvik::platform
