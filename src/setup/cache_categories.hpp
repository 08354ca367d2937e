#pragma once
// FiveM's cache folders, in the order the scan lists them.

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>

namespace norvik::setup {

struct CacheCategory {
    std::string_view id;
    std::string_view label;
    std::string_view rel_path;  // below the FiveM application folder, '/'-separated
    bool safe;                  // only safe folders are ever cleaned
};

inline constexpr std::array<CacheCategory, 7> CACHE_CATEGORIES{{
    {"server_cache", "Server cache", "data/server-cache", true},
    {"server_cache_priv", "Server cache (priv)", "data/server-cache-priv", true},
    {"nui_storage", "NUI browser cache", "data/nui-storage", true},
    {"misc_cache", "Misc cache", "data/cache", true},
    {"crashes", "Crash dumps", "crashes", true},
    {"logs", "Logs", "logs", true},
    {"game_storage", "Game storage (protected)", "data/game-storage", false},
}};

// The application folder joined with the row's rel_path as stored.
inline std::filesystem::path cache_folder(const std::filesystem::path& app_dir,
                                          const CacheCategory& category) {
    return app_dir / std::filesystem::path(category.rel_path).make_preferred();
}

// The folder whose entries a row measures and cleans: the row's folder;
// for the server cache moved to the RAM disk, the RAM disk's cache folder
// at the letter the settings record, when its junction leads there. None
// when any other row's folder is itself a link, or the server cache's link
// leads anywhere else (it is never entered).
std::optional<std::filesystem::path> cache_contents_folder(const std::filesystem::path& app_dir,
                                                           const CacheCategory& category);

}  // namespace norvik::setup
