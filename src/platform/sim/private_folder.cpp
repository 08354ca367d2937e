/*
 * Creates a new, uniquely named folder under the system's temporary folder and returns its path,
 * or the system's error when either step fails.
 */
#include "platform/platform.hpp"

#include <stdlib.h>

#include <cerrno>
#include <system_error>

namespace norvik::platform {

Result<std::filesystem::path> create_private_folder(std::string_view prefix) {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) return std::unexpected(os_error(ec));
    std::string pattern = (base / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp replaces the six X's in place and creates the folder with mode 0700, so pattern then
    // holds the real path: prefix "norvik" gives a path like /tmp/norvik-a1B2c3.
    if (::mkdtemp(pattern.data()) == nullptr) return std::unexpected(os_error(std::error_code(errno, std::generic_category())));
    return std::filesystem::path(pattern);
}

}  // namespace norvik::platform
