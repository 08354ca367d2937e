// Where a path leads, links and junctions followed.
#include "platform/platform.hpp"
#include "platform/win32/file_handles.hpp"
#include "platform/win32/win32.hpp"

#include "base/failure.hpp"

#include <string>

namespace norvik::platform {

namespace {

// A handle on what the path leads to, file or folder, for reading its facts.
Result<win32::Handle> open_target(const std::filesystem::path& path) {
    return win32::open_file(path, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
}

}  // namespace

Result<std::filesystem::path> resolved_path(const std::filesystem::path& path) {
    auto target = open_target(path);
    if (!target) return failure_of(target);
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(target->get(), name.data(), static_cast<DWORD>(name.size()),
                                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) {
            // Wine asks for more room with 234 rather than with the size needed.
            if (::GetLastError() != ERROR_MORE_DATA || name.size() >= 32768) return std::unexpected(win32::last_error());
            name.resize(name.size() * 2);
            continue;
        }
        if (length < name.size()) {
            name.resize(length);
            return std::filesystem::path(win32::without_long_prefix(std::move(name)));
        }
        name.resize(length + 1);
    }
}

bool same_entry(const std::filesystem::path& a, const std::filesystem::path& b) {
    auto first = open_target(a);
    auto second = open_target(b);
    if (!first || !second) return false;
    BY_HANDLE_FILE_INFORMATION one{};
    BY_HANDLE_FILE_INFORMATION other{};
    if (!::GetFileInformationByHandle(first->get(), &one) || !::GetFileInformationByHandle(second->get(), &other)) {
        return false;
    }
    return one.dwVolumeSerialNumber == other.dwVolumeSerialNumber && one.nFileIndexHigh == other.nFileIndexHigh &&
           one.nFileIndexLow == other.nFileIndexLow;
}

}  // namespace norvik::platform
