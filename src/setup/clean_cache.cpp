// clean_cache: empties the chosen safe cache folders; the folders stay. The
// bytes freed are those that went: each folder is measured before and after.
// What stays is said in `not_removed`, one line per folder.
#include "setup/clean_cache.hpp"

#include "common/game_paths.hpp"
#include "platform/platform.hpp"
#include "setup/cache_categories.hpp"

#include <algorithm>
#include <optional>
#include <string>

namespace norvik::setup {

namespace fs = std::filesystem;

namespace {

bool requested(const std::vector<std::string>& ids, std::string_view id) {
    return std::ranges::find(ids, id) != ids.end();
}

// One folder emptied: the bytes that went, and what stayed when something did.
struct Emptied {
    std::uint64_t freed = 0;
    std::optional<std::string> left;
};

std::string left_text(std::uint64_t bytes, const std::string& error) {
    // With bytes 4096 and error E the line reads "4096 bytes could not be removed: E"; a count of
    // 0, or one that could not be measured, becomes "Some entries".
    const std::string what = bytes > 0 ? std::to_string(bytes) + " bytes" : "Some entries";
    return what + " could not be removed: " + error;
}

Emptied empty_folder(const fs::path& folder, std::uint64_t before) {
    const auto removed = platform::remove_tree(folder, /*keep_folder=*/true);
    const auto after = platform::tree_size(folder);
    Emptied emptied;
    if (after) {
        // Before 1000 and after 300 frees 700; min keeps a folder that grew from wrapping the
        // unsigned subtraction.
        emptied.freed = before - std::min(before, *after);
    } else if (removed) {
        // When the second measurement fails, all of before is credited only if removal succeeded;
        // otherwise nothing is.
        emptied.freed = before;
    }
    // A successful removal never sets left, whatever after measured.
    if (!removed) emptied.left = left_text(after.value_or(0), removed.error().text);
    return emptied;
}

}  // namespace

CommandResult clean_cache(const std::vector<std::string>& ids) {
    const GamePaths paths = discover_game_paths();
    // Without a FiveM application folder nothing is touched and the command fails.
    if (!paths.fivem_app_dir) return command_failed("FiveM install not found");

    std::uint64_t freed_bytes = 0;
    Json cleaned = Json::array();
    Json not_removed = Json::array();
    for (const CacheCategory& category : CACHE_CATEGORIES) {
        // Unsafe rows are skipped even when asked for. Ids matching no row are ignored, and a
        // duplicate id empties its row once, since the loop runs over the categories.
        if (!category.safe || !requested(ids, category.id)) continue;
        const std::string label(category.label);
        const CacheContents contents = cache_contents(*paths.fivem_app_dir, category);
        if (contents.kind == CacheContents::Kind::link)
            not_removed.push_back(label + ": the folder is reached through a link, which is not followed");
        // A link has added its line above and stops here as well; a missing row adds nothing.
        if (contents.kind != CacheContents::Kind::folder) continue;

        const auto before = platform::tree_size(contents.folder);
        // A folder that cannot be measured is not emptied, so there is always a before size to
        // subtract from.
        if (!before) {
            not_removed.push_back(label + ": the folder could not be read: " + before.error().text);
            continue;
        }
        const Emptied emptied = empty_folder(contents.folder, *before);
        freed_bytes += emptied.freed;
        // A row counts as cleaned even when some of it stayed; that part goes to not_removed.
        cleaned.push_back(category.id);
        if (emptied.left) not_removed.push_back(label + ": " + *emptied.left);
    }

    Json report = Json::object();
    report["freed_bytes"] = freed_bytes;
    report["cleaned"] = std::move(cleaned);
    report["not_removed"] = std::move(not_removed);
    return report;
}

}  // namespace norvik::setup
