/*
 * Finds the data folder under the roaming application-data folder, or under the current folder
 * when that is unknown. A legacy folder is moved into its place when needed, and the folder is
 * created.
 */
#include "common/data_dir.hpp"

#include "common/game_paths.hpp"
#include "platform/platform.hpp"

#include <system_error>

namespace norvik {
namespace {

namespace fs = std::filesystem;

// The entry itself (links not followed) can be read.
bool entry_readable(const fs::path& path) { return platform::is_present(platform::entry_kind(path)); }

}  // namespace

fs::path app_data_dir() {
    auto roaming = platform::known_folder(platform::KnownFolder::roaming_app_data);
    const fs::path base = roaming ? *roaming : fs::path(".");
    const fs::path data_dir = base / "Norvik";
    const fs::path legacy = base / "Hornbeam";

    // The rename only happens when no Norvik entry at all stands and the legacy entry is a folder;
    // the results of the rename and create calls are not checked.
    if (!entry_readable(data_dir) && is_folder_entry(legacy)) {
        (void)platform::rename_path(legacy, data_dir);
    }
    (void)platform::create_folders(data_dir);
    return data_dir;
}

}  // namespace norvik
