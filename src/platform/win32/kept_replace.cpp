// Replacing files that others own: links followed, attributes kept; the
// read-only attribute; removal of an empty folder.
#include "platform/platform.hpp"
#include "platform/win32/win32.hpp"

#include "base/failure.hpp"

namespace norvik::platform {

namespace fs = std::filesystem;

namespace {

constexpr DWORD kept_attributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

DWORD settable(DWORD attributes) {
    const DWORD kept = attributes & kept_attributes;
    return kept == 0 ? FILE_ATTRIBUTE_NORMAL : kept;
}

// The file a path leads to: a link's final target, else the path itself.
Result<fs::path> final_file(const fs::path& target) {
    if (!is_link(target)) return target;
    return resolved_path(target);
}

}  // namespace

bool is_read_only(const fs::path& path) {
    auto file = final_file(path);
    if (!file) return false;
    const DWORD attributes = ::GetFileAttributesW(win32::long_path(*file).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
    return (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// A read-only target refuses the rename: the attribute is lifted for the
// replace and set again on the new file, with the others it had.
Result<void> replace_keeping(const fs::path& target, std::string_view bytes) {
    auto file = final_file(target);
    if (!file) return failure_of(file);
    const std::wstring name = win32::long_path(*file);
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return replace_file(*file, bytes);
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
        !::SetFileAttributesW(name.c_str(), settable(attributes & ~FILE_ATTRIBUTE_READONLY))) {
        return std::unexpected(win32::last_error());
    }
    auto replaced = replace_file(*file, bytes);
    if (!::SetFileAttributesW(name.c_str(), settable(attributes)) && replaced) {
        return std::unexpected(win32::last_error());
    }
    return replaced;
}

// RemoveDirectoryW would remove a junction as well: a link is refused.
Result<void> remove_empty_folder(const fs::path& folder) {
    const std::wstring name = win32::long_path(folder);
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return std::unexpected(os_error(ERROR_DIRECTORY));
    }
    if (!::RemoveDirectoryW(name.c_str())) return std::unexpected(win32::last_error());
    return {};
}

}  // namespace norvik::platform
