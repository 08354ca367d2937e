#pragma once
// Helpers of the Win32 backend: UTF-8 <-> UTF-16, the thread's last error as
// an OsError, and a handle closed when it leaves scope.

#include "platform/platform.hpp"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace norvik::platform::win32 {

// UTF-8 to UTF-16; a byte that is not UTF-8 becomes U+FFFD.
std::wstring widen(std::string_view utf8);
// Text in the given code page (CP_UTF8, CP_OEMCP, ...) as UTF-16.
std::wstring widen_from(unsigned code_page, std::string_view bytes);
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string narrow(std::wstring_view utf16);

// The path as the file calls take it: an absolute one in the \\?\ form
// (\\?\UNC\server\share for a share), so that it may pass MAX_PATH; a
// relative one as it is (long_path.cpp).
std::wstring long_path(const std::filesystem::path& path);
// The form shown to the user: "\\?\C:\x" is "C:\x", "\\?\UNC\s\x" is "\\s\x".
std::wstring without_long_prefix(std::wstring name);

// OsError for GetLastError().
OsError last_error();
// OsError for a code returned by a call (the registry functions, LSTATUS).
inline OsError error_of(long code) { return os_error(static_cast<std::uint32_t>(code)); }

// A handle value kept in the interface's std::intptr_t members: only a real
// handle (a positive value) counts. -1 is the current process's
// pseudo-handle and is never taken for a child.
inline bool is_owned(std::intptr_t value) { return value > 0; }
inline HANDLE as_handle(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }
inline std::intptr_t as_value(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }

// An owned kernel handle: an OwnedHandle that takes and gives HANDLE.
// INVALID_HANDLE_VALUE, null and the other pseudo-handles mean none; get()
// gives null for none.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE handle) : owned_(as_value(handle)) {}

    HANDLE get() const { return valid() ? as_handle(owned_.get()) : nullptr; }
    bool valid() const { return owned_.valid(); }
    HANDLE release() { return valid() ? as_handle(owned_.release()) : nullptr; }
    void reset() { owned_.reset(); }
    // The handle for a member of the platform interface.
    OwnedHandle owned() && { return std::move(owned_); }

private:
    OwnedHandle owned_;
};

}  // namespace norvik::platform::win32
