#pragma once
// Opening files for the file work: a handle shares read, write and delete
// unless asked otherwise, so a file stays renameable and replaceable while
// it is open.

#include "platform/win32/win32.hpp"

#include <filesystem>
#include <string_view>

namespace norvik::platform::win32 {

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// CreateFileW with the given access and disposition.
[[nodiscard]] Result<Handle> open_file(const std::filesystem::path& path, DWORD access, DWORD disposition, DWORD flags = 0,
                                       DWORD share = share_all);
// WriteFile until every byte is written.
[[nodiscard]] Result<void> write_all(HANDLE file, std::string_view bytes);

// Removes the temporary siblings of `target` that replaces of ended
// processes left behind (stale_siblings.cpp).
void remove_stale_siblings(const std::filesystem::path& target);

}  // namespace norvik::platform::win32
