/*
 * Locates the CitizenFX folder from APPDATA, the GTA V settings file, and the FiveM application
 * folder from the registry's last run location. discover_game_paths prefers the CitizenFX copy of
 * the settings over the one under Documents, and records its choice in settings_kind. The entry
 * tests follow links through platform::target_kind, so an entry that cannot be read counts as
 * neither a file nor a folder.
 */
#include "common/game_paths.hpp"

#include "common/registry_values.hpp"
#include "platform/platform.hpp"

#include <system_error>

namespace norvik {
namespace {

namespace fs = std::filesystem;


// Without its folder a file has no place: no path relative to the current
// folder stands in for it.
std::optional<fs::path> env_folder(std::string_view name) {
    // An unset variable and an empty one both give no folder, rather than an empty path.
    const auto value = platform::env_var(name);
    if (!value || value->empty()) return std::nullopt;
    return platform::to_path(*value);
}

std::optional<fs::path> known_folder_path(platform::KnownFolder folder) {
    auto found = platform::known_folder(folder);
    if (!found || found->empty()) return std::nullopt;
    return *found;
}

// Only a text-typed value counts; a missing key, a missing value or a number gives no location.
std::optional<fs::path> fivem_last_run_location() {
    const auto value =
        reg_read(platform::Hive::current_user, "SOFTWARE\\CitizenFX\\FiveM", "Last Run Location");
    if (!value) return std::nullopt;
    const auto text = reg_text(*value);
    if (!text) return std::nullopt;
    return platform::to_path(*text);
}

std::optional<fs::path> find_fivem_app_dir() {
    const auto location = fivem_last_run_location();
    if (!location) return std::nullopt;
    // The FiveM.app folder inside the last run location is tried first, then the location itself.
    const fs::path nested = *location / "FiveM.app";
    if (is_folder_entry(nested)) return nested;
    if (is_folder_entry(*location)) return *location;
    return std::nullopt;
}

}  // namespace

// Links followed; an entry that cannot be read is neither.
bool is_file_entry(const fs::path& path) {
    const platform::PathKind kind = platform::target_kind(path);
    // An entry of kind other also counts as a file, so only folders and absent or unreadable
    // entries fail.
    return kind == platform::PathKind::file || kind == platform::PathKind::other;
}

bool is_folder_entry(const fs::path& path) { return platform::target_kind(path) == platform::PathKind::folder; }

GamePaths discover_game_paths() {
    GamePaths paths;
    if (const auto appdata = env_folder("APPDATA")) {
        paths.citizenfx_dir = *appdata / "CitizenFX";
        paths.fivem_cfg = paths.citizenfx_dir / "fivem.cfg";
    }
    const auto documents = known_folder_path(platform::KnownFolder::documents);

    // With no APPDATA this path is relative to the current folder, which is why the empty-folder
    // check comes before it is tested.
    const fs::path fivem_copy = paths.citizenfx_dir / "gta5_settings.xml";
    const fs::path rockstar_file =
        documents ? *documents / "Rockstar Games" / "GTA V" / "settings.xml" : fs::path();
    if (!paths.citizenfx_dir.empty() && is_file_entry(fivem_copy)) {
        paths.settings_xml = fivem_copy;
        paths.settings_kind = "citizenfx";
    } else if (documents && is_file_entry(rockstar_file)) {
        paths.settings_xml = rockstar_file;
        paths.settings_kind = "rockstar";
    } else {
        paths.settings_kind = "none";
    }

    paths.fivem_app_dir = find_fivem_app_dir();
    return paths;
}

}  // namespace norvik
