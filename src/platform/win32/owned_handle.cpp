// Owned handles on Windows are kernel handles: only a positive value is one
// (win32::is_owned), so a pseudo-handle is never closed.
#include "platform/win32/win32.hpp"

namespace norvik::platform {

bool OwnedHandle::valid() const noexcept { return win32::is_owned(value_); }

void OwnedHandle::reset() noexcept {
    if (valid()) ::CloseHandle(win32::as_handle(value_));
    value_ = -1;
}

Result<void> OwnedHandle::close() {
    if (!valid()) return std::unexpected(os_error(win_error::invalid_handle));
    if (!::CloseHandle(win32::as_handle(release()))) return std::unexpected(win32::last_error());
    return {};
}

}  // namespace norvik::platform
