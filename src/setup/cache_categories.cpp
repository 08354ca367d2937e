#include "setup/cache_categories.hpp"

#include "platform/platform.hpp"

#include <system_error>

namespace norvik::setup {

namespace fs = std::filesystem;

std::optional<fs::path> cache_contents_folder(const fs::path& app_dir, const CacheCategory& category) {
    const fs::path folder = cache_folder(app_dir, category);
    if (!platform::is_link(folder)) return folder;
    if (category.id != "server_cache") return std::nullopt;
    auto target = platform::resolved_path(folder);
    if (!target) return std::nullopt;
    return *target;
}

}  // namespace norvik::setup
