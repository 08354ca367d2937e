#pragma once
// FiveM's cache folders, in the order the scan lists them.

#include <array>
#include <filesystem>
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

}  // namespace norvik::setup
