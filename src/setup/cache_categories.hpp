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

// What a row's folder is to the scan and the cleanup. The way to it below
// the application folder is followed through real folders only, but for
// the server cache's junction onto the RAM disk's cache folder at the
// letter the settings record (a real folder there): that folder is the
// row's then.
struct CacheContents {
    enum class Kind {
        folder,   // `folder` holds the entries to measure and clean
        missing,  // nothing to clean: no folder, or a link that leads nowhere
        link,     // a link on the way, or the row's own, is not followed
    };
    Kind kind = Kind::missing;
    std::filesystem::path folder;
};
CacheContents cache_contents(const std::filesystem::path& app_dir, const CacheCategory& category);

// The folder of cache_contents when the row has one.
std::optional<std::filesystem::path> cache_contents_folder(const std::filesystem::path& app_dir,
                                                           const CacheCategory& category);

}  // namespace norvik::setup
