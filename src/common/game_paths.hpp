#pragma once
// Where FiveM and GTA V keep the files the program reads and edits.

#include <filesystem>
#include <optional>
#include <string>

namespace norvik {

struct GamePaths {
    // Both empty when APPDATA is not set: the file then has no place.
    std::filesystem::path citizenfx_dir;
    std::filesystem::path fivem_cfg;
    std::optional<std::filesystem::path> fivem_app_dir;
    std::optional<std::filesystem::path> settings_xml;
    std::string settings_kind;  // "citizenfx", "rockstar" or "none"
};

// Found anew on every call; never fails.
GamePaths discover_game_paths();

// Links followed, any error counts as false.
bool is_file_entry(const std::filesystem::path& path);
bool is_folder_entry(const std::filesystem::path& path);

}  // namespace norvik
