#include "common/data_dir.hpp"

#include "common/game_paths.hpp"
#include "platform/platform.hpp"

#include <system_error>

namespace norvik {
namespace {

namespace fs = std::filesystem;

// The entry itself (links not followed) can be read.
bool entry_readable(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    return !ec && fs::exists(status);
}

}  // namespace

fs::path app_data_dir() {
    auto roaming = platform::known_folder(platform::KnownFolder::roaming_app_data);
    const fs::path base = roaming ? *roaming : fs::path(".");
    const fs::path data_dir = base / "Norvik";
    const fs::path legacy = base / "Hornbeam";

    std::error_code ec;
    if (!entry_readable(data_dir) && is_folder_entry(legacy)) {
        fs::rename(legacy, data_dir, ec);
    }
    fs::create_directories(data_dir, ec);
    return data_dir;
}

}  // namespace norvik
