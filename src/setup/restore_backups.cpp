// restore_setup_backups: copies every listed first copy back over its file.
#include "platform/platform.hpp"
#include "setup/backup_manifest.hpp"
#include "setup/setup_commands.hpp"

#include <system_error>

namespace norvik::setup {

namespace fs = std::filesystem;

namespace {

// A copy name must stay inside the backup folder: one plain component.
bool is_plain_file_name(const std::string& name) {
    const fs::path path = platform::to_path(name);
    return !name.empty() && name != "." && name != ".." && path.filename() == path &&
           !path.has_root_path() && name.find('\\') == std::string::npos;
}

bool restore_one(const fs::path& folder, const std::string& target, const std::string& copy) {
    if (!is_plain_file_name(copy)) return false;
    const fs::path source = folder / platform::to_path(copy);
    std::error_code ec;
    if (!fs::is_regular_file(fs::status(source, ec))) return false;
    return platform::copy_file(source, platform::to_path(target)).has_value();
}

}  // namespace

CommandResult restore_setup_backups() {
    const fs::path folder = backup_dir();
    Json restored = Json::array();
    for (const auto& [target, copy] : load_manifest(folder))
        if (restore_one(folder, target, copy)) restored.push_back(target);
    return restored;
}

}  // namespace norvik::setup
