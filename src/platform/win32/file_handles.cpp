/*
 * Thin wrappers over CreateFileW and WriteFile that turn a failure into the thread's last error.
 */
#include "platform/win32/file_handles.hpp"

namespace norvik::platform::win32 {

// A flags value of zero becomes FILE_ATTRIBUTE_NORMAL, so callers that pass none still hand
// CreateFileW a valid attribute.
Result<Handle> open_file(const std::filesystem::path& path, DWORD access, DWORD disposition, DWORD flags, DWORD share) {
    Handle file(::CreateFileW(long_path(path).c_str(), access, share, nullptr, disposition,
                              flags == 0 ? FILE_ATTRIBUTE_NORMAL : flags, nullptr));
    if (!file.valid()) return std::unexpected(last_error());
    return file;
}

Result<void> write_all(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        // Each call writes at most 1 GiB, so the size fits a DWORD. A short write leaves the rest
        // for the next pass; for example, 3 GiB takes at least three calls.
        const DWORD size = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data(), size, &written, nullptr)) return std::unexpected(last_error());
        bytes.remove_prefix(written);
    }
    return {};
}

}  // namespace norvik::platform::win32
