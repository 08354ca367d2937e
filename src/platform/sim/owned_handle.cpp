// Owned handles here are file descriptors.
#include "platform/platform.hpp"

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace norvik::platform {

// Any negative value means the handle owns nothing.
bool OwnedHandle::valid() const noexcept { return value_ >= 0; }

void OwnedHandle::reset() noexcept {
    // The result of close is ignored here; use close() to see it.
    if (valid()) ::close(static_cast<int>(value_));
    value_ = -1;
}

Result<void> OwnedHandle::close() {
    if (!valid()) return std::unexpected(os_error(std::error_code(EBADF, std::generic_category())));
    // The handle is released before close, so it is empty afterwards even when close fails.
    if (::close(static_cast<int>(release())) != 0) {
        return std::unexpected(os_error(std::error_code(errno, std::generic_category())));
    }
    return {};
}

}  // namespace norvik::platform
