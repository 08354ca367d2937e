// Durable writes: FlushFileBuffers on the file, and on its folder (opened
// with backup semantics and write access) after a rename into it.
#include "platform/win32/file_handles.hpp"

#include "base/failure.hpp"

#include <utility>

namespace norvik::platform {

using win32::as_handle;

Result<WritableFile> WritableFile::create(const std::filesystem::path& path) {
    auto file = win32::open_file(path, GENERIC_WRITE, CREATE_ALWAYS);
    if (!file) return failure_of(file);
    return WritableFile(std::move(*file).owned());
}

// A link at the path is not followed: CREATE_NEW fails on it as on any name.
Result<WritableFile> WritableFile::create_private(const std::filesystem::path& path) {
    auto file = win32::open_file(path, GENERIC_WRITE, CREATE_NEW, FILE_FLAG_OPEN_REPARSE_POINT);
    if (!file) return failure_of(file);
    return WritableFile(std::move(*file).owned());
}

Result<void> WritableFile::write(std::string_view bytes) {
    if (!file_.valid()) return std::unexpected(os_error(win_error::invalid_handle));
    return win32::write_all(as_handle(file_.get()), bytes);
}

Result<void> WritableFile::flush() {
    if (!file_.valid()) return std::unexpected(os_error(win_error::invalid_handle));
    if (!::FlushFileBuffers(as_handle(file_.get()))) return std::unexpected(win32::last_error());
    return {};
}

Result<void> flush_folder(const std::filesystem::path& folder) {
    auto handle = win32::open_file(folder, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (!handle) return failure_of(handle);
    if (!::FlushFileBuffers(handle->get())) return std::unexpected(win32::last_error());
    return {};
}

}  // namespace norvik::platform
