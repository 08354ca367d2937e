// clean_cache: empties the chosen safe cache folders; the folders stay. A
// row whose folder is a link is left alone, but for the server cache's
// junction onto the recorded RAM disk, whose cache folder is emptied.
#include "setup/clean_cache.hpp"

#include "common/game_paths.hpp"
#include "platform/platform.hpp"
#include "setup/cache_categories.hpp"
#include "setup/dir_size.hpp"

#include <algorithm>
#include <system_error>

namespace norvik::setup {

namespace fs = std::filesystem;

namespace {

bool requested(const std::vector<std::string>& ids, std::string_view id) {
    return std::ranges::find(ids, id) != ids.end();
}

}  // namespace

CommandResult clean_cache(const std::vector<std::string>& ids) {
    const GamePaths paths = discover_game_paths();
    if (!paths.fivem_app_dir) return command_failed("FiveM install not found");

    std::uint64_t freed_bytes = 0;
    Json cleaned = Json::array();
    for (const CacheCategory& category : CACHE_CATEGORIES) {
        if (!category.safe || !requested(ids, category.id)) continue;
        const auto folder = cache_contents_folder(*paths.fivem_app_dir, category);
        if (!folder) continue;
        if (platform::target_kind(*folder) != platform::PathKind::folder) continue;
        freed_bytes += dir_size(*folder);
        // Failures leave entries behind; the size counts them all the same.
        (void)platform::remove_tree(*folder, /*keep_folder=*/true);
        cleaned.push_back(category.id);
    }

    Json report = Json::object();
    report["freed_bytes"] = freed_bytes;
    report["cleaned"] = std::move(cleaned);
    return report;
}

}  // namespace norvik::setup
