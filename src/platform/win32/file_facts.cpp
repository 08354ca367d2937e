// Links are name-surrogate reparse points (junctions, symbolic links);
// drive roots are "X:\".
#include "platform/win32/win32.hpp"

#include "base/failure.hpp"

namespace norvik::platform {

namespace {

// This is the name-surrogate flag of a reparse tag, which FindFirstFileExW reports in dwReserved0
// when the reparse-point attribute is set.
constexpr DWORD name_surrogate_bit = 0x20000000;

// The wide-string calls would cut a path short at an embedded NUL, so such a path is treated as
// nothing there.
bool has_nul(const std::filesystem::path& path) { return path.native().find(L'\0') != std::wstring::npos; }

// A failure to read the facts: nothing there, or something unreadable.
PathKind missing_or_unreadable(DWORD error) {
    // Errors saying the path, share or drive is absent give none; any other error, access denied
    // for one, gives unreadable.
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_DRIVE:
    case ERROR_NOT_READY:
    case ERROR_DIRECTORY:
        return PathKind::none;
    default:
        return PathKind::unreadable;
    }
}

PathKind kind_of_attributes(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::folder : PathKind::file;
}

// CreateDirectoryW for one folder; a folder already there counts as made.
Result<void> create_one_folder(const std::filesystem::path& folder) {
    if (::CreateDirectoryW(win32::long_path(folder).c_str(), nullptr)) return {};
    const OsError error = win32::last_error();
    // A name that already exists counts as made only when it resolves to a folder; a file of that
    // name stays a failure.
    if (error.code == win_error::already_exists && target_kind(folder) == PathKind::folder) return {};
    return std::unexpected(error);
}

}  // namespace

bool is_link(const std::filesystem::path& path) {
    WIN32_FIND_DATAW data{};
    // The search reads the entry's own attributes and reparse tag, so the link itself is examined,
    // not what it leads to.
    const HANDLE find = ::FindFirstFileExW(win32::long_path(path).c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
    // A failed search counts as no link.
    if (find == INVALID_HANDLE_VALUE) return false;
    ::FindClose(find);
    return (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && (data.dwReserved0 & name_surrogate_bit) != 0;
}

std::filesystem::path drive_root(char letter) {
    // The letter is widened through unsigned char, so a byte above 127 does not turn into a
    // negative wide character; 'C' gives C:\.
    const wchar_t root[] = {static_cast<wchar_t>(static_cast<unsigned char>(letter)), L':', L'\\', L'\0'};
    return std::filesystem::path(root);
}

Result<std::string> volume_label(char letter) {
    // The buffer has MAX_PATH + 1 slots, the same size the call is given, and starts zeroed.
    wchar_t label[MAX_PATH + 1] = {};
    if (!::GetVolumeInformationW(drive_root(letter).c_str(), label, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr,
                                 0)) {
        return std::unexpected(win32::last_error());
    }
    return win32::narrow(label);
}

PathKind entry_kind(const std::filesystem::path& path) {
    if (has_nul(path)) return PathKind::none;
    const DWORD attributes = ::GetFileAttributesW(win32::long_path(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return missing_or_unreadable(::GetLastError());
    // Only a name-surrogate reparse point is a link; any other reparse point is classed by its
    // folder bit alone.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && is_link(path)) return PathKind::link;
    return kind_of_attributes(attributes);
}

// The handle is opened through every link to what it leads to.
PathKind target_kind(const std::filesystem::path& path) {
    if (has_nul(path)) return PathKind::none;
    // Backup semantics let a folder be opened. Without FILE_FLAG_OPEN_REPARSE_POINT the open
    // follows links, so a dangling link fails here with its target's error.
    const win32::Handle file(::CreateFileW(win32::long_path(path).c_str(), FILE_READ_ATTRIBUTES,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid()) return missing_or_unreadable(::GetLastError());
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file.get(), &info)) return PathKind::unreadable;
    return kind_of_attributes(info.dwFileAttributes);
}

Result<void> create_folders(const std::filesystem::path& folder) {
    const std::filesystem::path parent = folder.parent_path();
    // Recursion climbs to the nearest ancestor that resolves to a folder and creates each level on
    // the way back. For C:\a\b\c with only C:\a present, b is made, then c. A root's parent_path
    // equals the root itself, which ends the climb.
    if (target_kind(folder) == PathKind::folder) return {};
    if (!parent.empty() && parent != folder && target_kind(parent) != PathKind::folder) {
        NORVIK_TRY(create_folders(parent));
    }
    // If another process makes the folder first, create_one_folder accepts it.
    return create_one_folder(folder);
}

}  // namespace norvik::platform
