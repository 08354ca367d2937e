// Folder trees through open handles.
#include "platform/win32/win32.hpp"

namespace norvik::platform {

Result<std::uint64_t> tree_size(const std::filesystem::path&) {
    return std::unexpected(os_error(ERROR_CALL_NOT_IMPLEMENTED));
}

Result<void> remove_tree(const std::filesystem::path&, bool) {
    return std::unexpected(os_error(ERROR_CALL_NOT_IMPLEMENTED));
}

}  // namespace norvik::platform
