// restore_setup_backups: copies every listed first copy back over its file,
// and removes each file the program created.
#include "setup/restore_setup_backups.hpp"

#include "platform/platform.hpp"
#include "setup/backup_manifest.hpp"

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
    if (platform::target_kind(source) != platform::PathKind::file) return false;
    return platform::copy_file(source, platform::to_path(target)).has_value();
}

// The file did not exist before the program's first edit: it goes again.
// Only a plain file is removed; true when none stands at the path now.
bool remove_created(const std::string& target) {
    const fs::path path = platform::to_path(target);
    const platform::PathKind kind = platform::entry_kind(path);
    if (!platform::is_present(kind)) return true;
    if (kind != platform::PathKind::file) return false;
    return platform::remove_file(path).has_value();
}

bool is_file_entry_at(const std::string& target) {
    return platform::entry_kind(platform::to_path(target)) == platform::PathKind::file;
}

}  // namespace

CommandResult restore_setup_backups() {
    const fs::path folder = backup_dir();
    BackupManifest manifest = load_manifest(folder);
    Json restored = Json::array();
    bool forgot = false;
    for (auto entry = manifest.begin(); entry != manifest.end();) {
        const auto& [target, copy] = *entry;
        if (copy != created_entry) {
            if (restore_one(folder, target, copy)) restored.push_back(target);
            ++entry;
            continue;
        }
        const bool existed = is_file_entry_at(target);
        if (!remove_created(target)) {
            ++entry;
            continue;
        }
        if (existed) restored.push_back(target);
        // Forgotten once gone, so whatever file stands there later (FiveM
        // writes its own) is backed up before the next edit.
        entry = manifest.erase(entry);
        forgot = true;
    }
    if (forgot) (void)write_manifest(folder, manifest);
    return restored;
}

}  // namespace norvik::setup
