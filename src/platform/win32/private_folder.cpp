// A private folder in the user's temporary folder: made with a security
// descriptor of its own whose DACL grants the current user alone full
// access and is protected from inheritance ("D:P(A;OICI;FA;;;<user>)"), so
// it never takes on the temporary folder's permissions.
#include "platform/platform.hpp"
#include "platform/win32/win32.hpp"

#include "base/failure.hpp"

#include <sddl.h>

#include <memory>
#include <string>
#include <vector>

namespace norvik::platform {

namespace {

std::wstring unique_ending(unsigned attempt) {
    const unsigned long long seed = ::GetTickCount64() ^ (static_cast<unsigned long long>(::GetCurrentProcessId()) << 20);
    return std::to_wstring(seed + attempt * 7919ULL);
}

// GetTempPathW, with the room it asks for (Wine fails past MAX_PATH with 206).
Result<std::wstring> temporary_folder() {
    std::wstring folder(MAX_PATH + 1, L'\0');
    for (int attempt = 0; attempt < 4; ++attempt) {
        ::SetLastError(ERROR_SUCCESS);
        const DWORD length = ::GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
        if (length == 0) {
            const DWORD error = ::GetLastError();
            return std::unexpected(os_error(error == ERROR_SUCCESS ? ERROR_PATH_NOT_FOUND : error));
        }
        if (length < folder.size()) {
            folder.resize(length);
            return folder;
        }
        folder.resize(length + 1);  // the size needed
    }
    return std::unexpected(os_error(ERROR_FILENAME_EXCED_RANGE));
}

// The current user's SID in its text form ("S-1-5-21-...").
Result<std::wstring> current_user_sid() {
    HANDLE raw = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) return std::unexpected(win32::last_error());
    const win32::Handle token(raw);
    DWORD size = 0;
    ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    if (size == 0) return std::unexpected(win32::last_error());
    std::vector<unsigned char> buffer(size);
    if (!::GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size))
        return std::unexpected(win32::last_error());
    wchar_t* text = nullptr;
    if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text))
        return std::unexpected(win32::last_error());
    std::wstring sid(text);
    ::LocalFree(text);
    return sid;
}

struct LocalDeleter {
    void operator()(void* memory) const { ::LocalFree(memory); }
};
using OwnedDescriptor = std::unique_ptr<void, LocalDeleter>;

Result<OwnedDescriptor> owner_only_descriptor() {
    auto sid = current_user_sid();
    if (!sid) return failure_of(sid);
    const std::wstring sddl = L"D:P(A;OICI;FA;;;" + *sid + L")";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        return std::unexpected(win32::last_error());
    return OwnedDescriptor(descriptor);
}

}  // namespace

// CreateDirectoryW fails rather than reuse a folder that is there.
Result<std::filesystem::path> create_private_folder(std::string_view prefix) {
    auto base = temporary_folder();
    if (!base) return failure_of(base);
    auto descriptor = owner_only_descriptor();
    if (!descriptor) return failure_of(descriptor);
    SECURITY_ATTRIBUTES attributes{};
    attributes.nLength = sizeof attributes;
    attributes.lpSecurityDescriptor = descriptor->get();
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::wstring folder = *base + win32::widen(prefix) + L"-" + unique_ending(attempt);
        if (::CreateDirectoryW(win32::long_path(folder).c_str(), &attributes)) return std::filesystem::path(folder);
        if (::GetLastError() != ERROR_ALREADY_EXISTS) return std::unexpected(win32::last_error());
    }
    return std::unexpected(win32::error_of(ERROR_ALREADY_EXISTS));
}

}  // namespace norvik::platform
