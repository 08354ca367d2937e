#include "platform/platform.hpp"
#include "platform/win32/win32.hpp"

#include <string>

namespace norvik::platform {

namespace {

std::wstring unique_ending(unsigned attempt) {
    const unsigned long long seed = ::GetTickCount64() ^ (static_cast<unsigned long long>(::GetCurrentProcessId()) << 20);
    return std::to_wstring(seed + attempt * 7919ULL);
}

}  // namespace

// The user's temporary folder is the user's own, so a folder made there with
// the default security is private; CreateDirectoryW fails rather than reuse
// one that is there.
Result<std::filesystem::path> create_private_folder(std::string_view prefix) {
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0 || length > MAX_PATH) return std::unexpected(win32::last_error());
    const std::wstring base(temp, length);
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::wstring folder = base + win32::widen(prefix) + L"-" + unique_ending(attempt);
        if (::CreateDirectoryW(folder.c_str(), nullptr)) return std::filesystem::path(folder);
        if (::GetLastError() != ERROR_ALREADY_EXISTS) return std::unexpected(win32::last_error());
    }
    return std::unexpected(win32::error_of(ERROR_ALREADY_EXISTS));
}

}  // namespace norvik::platform
