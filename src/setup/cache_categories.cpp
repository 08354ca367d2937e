/*
 * Works out where a cache row's entries live. cache_contents walks the row's relative path one
 * component at a time from the application folder and stops at the first link or non-folder.
 * through_link makes one exception: the server cache's own folder, when it is the same entry as
 * the RAM disk cache folder the session store records. cache_contents_folder narrows the result to
 * a folder or nothing.
 */
#include "setup/cache_categories.hpp"

#include "common/session_store.hpp"
#include "platform/platform.hpp"
#include "setup/ram_disk.hpp"

#include <iterator>
#include <system_error>

namespace norvik::setup {

namespace fs = std::filesystem;

namespace {

// The RAM disk's cache folder at the letter the settings record.
std::optional<fs::path> recorded_ram_cache() {
    const auto stored = session_get("ramdisk_letter");
    if (!stored) return std::nullopt;
    const std::string letter = first_character(*stored);
    // No stored value, or a first character that is not exactly one byte long, gives no folder.
    if (letter.size() != 1) return std::nullopt;
    return ram_disk_cache_folder(letter);
}

CacheContents link_at(const fs::path& path) {
    // A link whose target kind is none reads as missing, so there is nothing to clean; any other
    // link is reported and never followed.
    if (platform::target_kind(path) == platform::PathKind::none) return {};
    return {CacheContents::Kind::link, {}};
}

bool is_real_folder(const fs::path& path) { return platform::entry_kind(path) == platform::PathKind::folder; }

// The row's own folder is a link: only the server cache's junction onto the
// recorded RAM disk's cache folder leads on.
CacheContents through_link(const fs::path& folder, const CacheCategory& category) {
    if (category.id != "server_cache") return link_at(folder);
    const auto ram_cache = recorded_ram_cache();
    // The junction counts only when it is the same entry as the recorded folder; otherwise it is
    // treated like any other link.
    if (!ram_cache || !platform::same_entry(folder, *ram_cache)) return link_at(folder);
    // Here even a missing target reports link, unlike link_at, because the recorded folder itself
    // must be a real folder.
    if (!is_real_folder(*ram_cache)) return {CacheContents::Kind::link, {}};
    return {CacheContents::Kind::folder, *ram_cache};
}

}  // namespace

CacheContents cache_contents(const fs::path& app_dir, const CacheCategory& category) {
    const fs::path rel_path = fs::path(category.rel_path);
    fs::path folder = app_dir;
    // Each component is checked as it is added, so a link at "data" in "data/server-cache" stops
    // the walk before the part below it is looked at.
    for (auto part = rel_path.begin(); part != rel_path.end(); ++part) {
        folder /= *part;
        const bool last = std::next(part) == rel_path.end();
        switch (platform::entry_kind(folder)) {
            case platform::PathKind::folder:
                break;
            case platform::PathKind::link:
                // Only the last component may lead on through through_link; an earlier link goes
                // to link_at.
                return last ? through_link(folder, category) : link_at(folder);
            default:
                // A file, a missing entry or any other kind gives missing.
                return {};
        }
    }
    return {CacheContents::Kind::folder, folder};
}

std::optional<fs::path> cache_contents_folder(const fs::path& app_dir, const CacheCategory& category) {
    CacheContents contents = cache_contents(app_dir, category);
    if (contents.kind != CacheContents::Kind::folder) return std::nullopt;
    return std::move(contents.folder);
}

}  // namespace norvik::setup
