// Durable writes: FlushFileBuffers on the file, and on its folder (opened
// with backup semantics and write access) after a rename into it.
#include "platform/win32/file_handles.hpp"

#include "base/failure.hpp"

#include <utility>

namespace norvik::platform {

using win32::as_handle;
using win32::is_owned;

WritableFile::WritableFile(std::intptr_t handle) : handle_(handle) {}

WritableFile::WritableFile(WritableFile&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

WritableFile& WritableFile::operator=(WritableFile&& other) noexcept {
    if (this != &other) {
        if (is_owned(handle_)) ::CloseHandle(as_handle(handle_));
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

WritableFile::~WritableFile() {
    if (is_owned(handle_)) ::CloseHandle(as_handle(handle_));
}

Result<WritableFile> WritableFile::create(const std::filesystem::path& path) {
    auto file = win32::open_file(path, GENERIC_WRITE, CREATE_ALWAYS);
    if (!file) return failure_of(file);
    return WritableFile(win32::as_value(file->release()));
}

// A link at the path is not followed: CREATE_NEW fails on it as on any name.
Result<WritableFile> WritableFile::create_private(const std::filesystem::path& path) {
    auto file = win32::open_file(path, GENERIC_WRITE, CREATE_NEW, FILE_FLAG_OPEN_REPARSE_POINT);
    if (!file) return failure_of(file);
    return WritableFile(win32::as_value(file->release()));
}

Result<void> WritableFile::close() {
    if (!is_owned(handle_)) return std::unexpected(os_error(win_error::invalid_handle));
    if (!::CloseHandle(as_handle(std::exchange(handle_, -1)))) return std::unexpected(win32::last_error());
    return {};
}

Result<void> WritableFile::write(std::string_view bytes) {
    if (!is_owned(handle_)) return std::unexpected(os_error(win_error::invalid_handle));
    return win32::write_all(as_handle(handle_), bytes);
}

Result<void> WritableFile::flush() {
    if (!is_owned(handle_)) return std::unexpected(os_error(win_error::invalid_handle));
    if (!::FlushFileBuffers(as_handle(handle_))) return std::unexpected(win32::last_error());
    return {};
}

Result<void> flush_folder(const std::filesystem::path& folder) {
    auto handle = win32::open_file(folder, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (!handle) return failure_of(handle);
    if (!::FlushFileBuffers(handle->get())) return std::unexpected(win32::last_error());
    return {};
}

}  // namespace norvik::platform
