// File work: whole reads, durable replace, copy, removal, rename.
#include "platform/win32/file_handles.hpp"

#include "base/failure.hpp"

#include <algorithm>
#include <atomic>
#include <vector>

namespace norvik::platform {

namespace fs = std::filesystem;

namespace {

using win32::last_error;

// A sibling name no other writer, in this process or another, uses now.
fs::path unique_sibling(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    fs::path temporary = target;
    temporary += L"." + std::to_wstring(::GetCurrentProcessId()) + L"." + std::to_wstring(counter++) + L".tmp";
    return temporary;
}

Result<void> write_flushed(const fs::path& path, std::string_view bytes) {
    auto file = win32::open_file(path, GENERIC_WRITE, CREATE_NEW);
    if (!file) return failure_of(file);
    NORVIK_TRY(win32::write_all(file->get(), bytes));
    if (!::FlushFileBuffers(file->get())) return std::unexpected(last_error());
    return {};
}

DWORD attributes_of(const fs::path& path) { return ::GetFileAttributesW(win32::long_path(path).c_str()); }

// FileRenameInfoEx with FILE_RENAME_FLAG_REPLACE_IF_EXISTS |
// FILE_RENAME_FLAG_POSIX_SEMANTICS: replaces a target that others hold open
// with FILE_SHARE_DELETE, which MoveFileExW refuses with 5.
constexpr int file_rename_info_ex = 22;
constexpr DWORD replace_if_exists_posix = 0x1 | 0x2;

struct RenameInfo {
    DWORD flags;
    HANDLE root;
    DWORD name_bytes;
    WCHAR name[1];
};

Result<void> posix_rename(const fs::path& from, const fs::path& to) {
    auto file = win32::open_file(from, DELETE | SYNCHRONIZE, OPEN_EXISTING);
    if (!file) return failure_of(file);
    const std::wstring& target = to.native();
    std::vector<unsigned char> buffer(sizeof(RenameInfo) + target.size() * sizeof(WCHAR));
    auto* info = reinterpret_cast<RenameInfo*>(buffer.data());
    info->flags = replace_if_exists_posix;
    info->root = nullptr;
    info->name_bytes = static_cast<DWORD>(target.size() * sizeof(WCHAR));
    std::copy(target.begin(), target.end(), info->name);
    if (!::SetFileInformationByHandle(file->get(), static_cast<FILE_INFO_BY_HANDLE_CLASS>(file_rename_info_ex), info,
                                      static_cast<DWORD>(buffer.size()))) {
        return std::unexpected(last_error());
    }
    return {};
}

// MoveFileExW first; on 5 (the target is open) the POSIX-semantics rename.
Result<void> rename_over(const fs::path& from, const fs::path& to) {
    if (::MoveFileExW(win32::long_path(from).c_str(), win32::long_path(to).c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return {};
    const OsError error = last_error();
    if (error.code != win_error::access_denied) return std::unexpected(error);
    if (auto renamed = posix_rename(from, to); renamed) return {};
    return std::unexpected(error);
}

// The rename is done and written through: a file system that cannot flush
// a folder (FAT, some network shares: 1 or 50) leaves nothing to report.
Result<void> flush_after_rename(const fs::path& folder) {
    auto flushed = flush_folder(folder);
    if (!flushed && (flushed.error().code == ERROR_INVALID_FUNCTION || flushed.error().code == ERROR_NOT_SUPPORTED))
        return {};
    return flushed;
}

}  // namespace

// A folder opened without backup semantics fails with 5.
Result<std::string> read_file(const fs::path& path) {
    auto file = win32::open_file(path, GENERIC_READ, OPEN_EXISTING);
    if (!file) return failure_of(file);
    std::string bytes;
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(file->get(), &size) && size.QuadPart > 0 && size.QuadPart < (1LL << 31)) {
        bytes.reserve(static_cast<std::size_t>(size.QuadPart));
    }
    char chunk[65536];
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(file->get(), chunk, sizeof chunk, &n, nullptr)) return std::unexpected(last_error());
        if (n == 0) return bytes;
        bytes.append(chunk, n);
    }
}

Result<void> replace_file(const fs::path& target, std::string_view bytes) {
    win32::remove_stale_siblings(target);
    const fs::path temporary = unique_sibling(target);
    auto written = write_flushed(temporary, bytes);
    if (written) written = rename_over(temporary, target);
    if (!written) {
        ::DeleteFileW(win32::long_path(temporary).c_str());
        return written;
    }
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(L".");
    return flush_after_rename(folder);
}

Result<void> copy_file(const fs::path& from, const fs::path& to) {
    if (!::CopyFileW(win32::long_path(from).c_str(), win32::long_path(to).c_str(), FALSE)) return std::unexpected(last_error());
    return {};
}

// A junction or folder symbolic link is removed with RemoveDirectoryW,
// which never touches its target; a real folder is not a file.
Result<void> remove_file(const fs::path& path) {
    const DWORD attributes = attributes_of(path);
    const bool folder_link = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                             (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    const std::wstring name = win32::long_path(path);
    const BOOL removed = folder_link ? ::RemoveDirectoryW(name.c_str()) : ::DeleteFileW(name.c_str());
    if (!removed) return std::unexpected(last_error());
    return {};
}

Result<void> rename_path(const fs::path& from, const fs::path& to) {
    if (!::MoveFileExW(win32::long_path(from).c_str(), win32::long_path(to).c_str(), 0)) return std::unexpected(last_error());
    return {};
}

}  // namespace norvik::platform
