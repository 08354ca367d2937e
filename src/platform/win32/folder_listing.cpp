// Folder listings with FindFirstFileExW: a name-surrogate reparse point is
// a link, whatever it points to.
#include "platform/win32/win32.hpp"

#include <cwchar>

namespace norvik::platform {

namespace {

// Lists a folder's entries without "." and ".." by searching the pattern folder\* with
// FindFirstFileExW and turning each found record into a FolderEntry through entry_of. A
// name-surrogate reparse point counts as a link before the folder bit is checked, so a junction to
// a folder is listed as a link; only files get a size.
constexpr DWORD name_surrogate_bit = 0x20000000;

FolderEntry entry_of(const WIN32_FIND_DATAW& data) {
    FolderEntry entry;
    entry.name = std::filesystem::path(data.cFileName);
    const bool reparse = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    // dwReserved0 holds a reparse tag only when the reparse attribute is set, so that attribute is
    // tested first.
    if (reparse && (data.dwReserved0 & name_surrogate_bit) != 0) {
        entry.kind = FolderEntry::Kind::link;
    } else if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        entry.kind = FolderEntry::Kind::folder;
    } else {
        entry.kind = FolderEntry::Kind::file;
        // The two 32-bit halves are joined: high 1 and low 5 give 4294967301.
        entry.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }
    return entry;
}

bool is_dot(const wchar_t* name) { return std::wcscmp(name, L".") == 0 || std::wcscmp(name, L"..") == 0; }

}  // namespace

Result<std::vector<FolderEntry>> list_folder(const std::filesystem::path& folder) {
    std::wstring pattern = win32::long_path(folder);
    if (!pattern.ends_with(L'\\')) pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW data{};
    const HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                           FIND_FIRST_EX_LARGE_FETCH);
    std::vector<FolderEntry> entries;
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return entries;  // an empty drive root has no "." either
        return std::unexpected(os_error(error));
    }
    do {
        if (!is_dot(data.cFileName)) entries.push_back(entry_of(data));
    } while (::FindNextFileW(find, &data));
    // The error is read before FindClose so that call cannot replace it; only ERROR_NO_MORE_FILES
    // means the listing ended whole.
    const DWORD error = ::GetLastError();
    ::FindClose(find);
    if (error != ERROR_NO_MORE_FILES) return std::unexpected(os_error(error));
    return entries;
}

}  // namespace norvik::platform
