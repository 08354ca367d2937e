// Known folders (SHGetKnownFolderPath) and the process's environment.
#include "platform/win32/win32.hpp"

#include <knownfolders.h>
#include <shlobj.h>

namespace norvik::platform {

Result<std::filesystem::path> known_folder(KnownFolder folder) {
    // Every value other than documents gives the roaming application-data folder.
    const KNOWNFOLDERID& id = folder == KnownFolder::documents ? FOLDERID_Documents : FOLDERID_RoamingAppData;
    PWSTR path = nullptr;
    const HRESULT result = ::SHGetKnownFolderPath(id, 0, nullptr, &path);
    // The buffer is freed even on failure. An HRESULT that wraps a Win32 code gives back that
    // code, and any other facility is reported as file-not-found.
    if (FAILED(result)) {
        if (path != nullptr) ::CoTaskMemFree(path);
        const auto code = static_cast<std::uint32_t>(HRESULT_FACILITY(result) == FACILITY_WIN32
                                                         ? HRESULT_CODE(result)
                                                         : ERROR_FILE_NOT_FOUND);
        return std::unexpected(os_error(code));
    }
    std::filesystem::path folder_path(path);
    ::CoTaskMemFree(path);
    return folder_path;
}

// A variable set to the empty text is present; only ERROR_ENVVAR_NOT_FOUND
// means absent.
std::optional<std::string> env_var(std::string_view name) {
    const std::wstring wide = win32::widen(name);
    std::wstring value(256, L'\0');
    // The buffer grows to the size the last call asked for. Four tries allow for a value that
    // keeps growing between calls, and after them the variable counts as absent.
    for (int attempt = 0; attempt < 4; ++attempt) {
        ::SetLastError(ERROR_SUCCESS);
        const DWORD length = ::GetEnvironmentVariableW(wide.c_str(), value.data(), static_cast<DWORD>(value.size()));
        if (length == 0) {
            if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::string();
        }
        if (length < value.size()) {
            value.resize(length);
            return win32::narrow(value);
        }
        // For example, a 300-character value in the 256-slot buffer returns 301, the buffer
        // becomes 301, and the next call returns 300.
        value.resize(length);  // the size needed, its NUL included
    }
    return std::nullopt;
}

}  // namespace norvik::platform
