// restore_setup_backups: puts every listed first copy back in place of its
// file, and removes each file the program created while it still holds the
// bytes the program wrote, with the folders made for it once they are empty.
// Runs under the setup lock.
#include "setup/restore_setup_backups.hpp"

#include "platform/platform.hpp"
#include "setup/backup_manifest.hpp"
#include "setup/file_text.hpp"
#include "setup/setup_lock.hpp"

#include <system_error>
#include <vector>

namespace norvik::setup {

namespace fs = std::filesystem;

namespace {

// A copy name must stay inside the backup folder: one plain component.
bool is_plain_file_name(const std::string& name) {
    const fs::path path = platform::to_path(name);
    return !name.empty() && name != "." && name != ".." && path.filename() == path &&
           !path.has_root_path() && name.find('\\') == std::string::npos;
}

// The copy's bytes replace the file whole; the file keeps its attributes.
bool restore_one(const fs::path& folder, const std::string& target, const std::string& copy) {
    if (!is_plain_file_name(copy)) return false;
    const fs::path source = folder / platform::to_path(copy);
    if (platform::target_kind(source) != platform::PathKind::file) return false;
    const auto bytes = platform::read_file(source);
    return bytes && write_file_bytes(platform::to_path(target), *bytes).has_value();
}

enum class Created { removed, gone, kept, stuck };

// A created file goes only while it is a plain file that holds the bytes of
// the record; any other file there is another program's now and stays.
Created remove_created(const fs::path& folder, const std::string& target, const std::string& record) {
    const fs::path path = platform::to_path(target);
    const platform::PathKind kind = platform::entry_kind(path);
    if (kind == platform::PathKind::none) return Created::gone;
    if (kind != platform::PathKind::file || !is_plain_file_name(record)) return Created::kept;
    const auto written = platform::read_file(folder / platform::to_path(record));
    const auto bytes = platform::read_file(path);
    if (!written || !bytes || *written != *bytes) return Created::kept;
    return platform::remove_file(path) ? Created::removed : Created::stuck;
}

}  // namespace

CommandResult restore_setup_backups() {
    const auto lock = setup_lock();
    if (!lock) return command_failed(lock.error());
    const fs::path folder = backup_dir();
    BackupManifest manifest = load_manifest(folder);
    Json restored = Json::array();
    std::vector<std::string> made_folders;
    bool forgot = false;
    bool stuck = false;
    for (auto entry = manifest.begin(); entry != manifest.end();) {
        const auto& [target, copy] = *entry;
        if (copy == created_folder_entry) {
            made_folders.push_back(target);
            ++entry;
            continue;
        }
        const auto record = created_record(copy);
        if (!record) {
            if (restore_one(folder, target, copy)) restored.push_back(target);
            ++entry;
            continue;
        }
        const Created outcome = remove_created(folder, target, *record);
        if (outcome == Created::stuck) {
            stuck = true;
            ++entry;
            continue;
        }
        if (outcome == Created::removed) restored.push_back(target);
        // Forgotten once gone or given up, so whatever file stands there
        // later (FiveM writes its own) is backed up before the next edit.
        entry = manifest.erase(entry);
        forgot = true;
    }
    // Deepest first; a folder that holds anything stays, and is forgotten.
    for (auto made = made_folders.rbegin(); !stuck && made != made_folders.rend(); ++made) {
        (void)platform::remove_empty_folder(platform::to_path(*made));
        manifest.erase(*made);
        forgot = true;
    }
    if (forgot) (void)write_manifest(folder, manifest);
    return restored;
}

}  // namespace norvik::setup
