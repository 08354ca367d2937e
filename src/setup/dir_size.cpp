/*
 * Wraps platform::tree_size, turning any failure to measure into 0.
 */
#include "setup/dir_size.hpp"

#include "platform/platform.hpp"

namespace norvik::setup {

std::uint64_t dir_size(const std::filesystem::path& folder) {
    return platform::tree_size(folder).value_or(0);
}

}  // namespace norvik::setup
