// restore_setup_backups: puts the first copy of each game file back in place,
// and removes a game file the program created while it still holds the
// bytes the program wrote, with the folders made for it once they are empty.
// Only the game files found now are touched, through plain names inside the
// backup folder; every other entry of the manifest stays as it is. Runs under
// the setup lock.
#include "setup/restore_setup_backups.hpp"

#include "common/game_paths.hpp"
#include "common/stored_file.hpp"
#include "platform/platform.hpp"
#include "setup/backup_manifest.hpp"
#include "setup/file_text.hpp"
#include "setup/setup_lock.hpp"

#include <algorithm>
#include <system_error>
#include <vector>

namespace norvik::setup {

namespace fs = std::filesystem;

namespace {

// The game files as discovery finds them, in the byte order of their text.
std::vector<std::string> game_files() {
    const GamePaths paths = discover_game_paths();
    std::vector<std::string> files;
    if (paths.settings_xml) files.push_back(platform::path_text(*paths.settings_xml));
    if (!paths.fivem_cfg.empty()) files.push_back(platform::path_text(paths.fivem_cfg));
    std::ranges::sort(files);
    files.erase(std::ranges::unique(files).begin(), files.end());
    return files;
}

// A folder above one of the files, as the program makes them for a file.
bool holds_a_game_file(const std::string& folder, const std::vector<std::string>& files) {
    const fs::path path = platform::to_path(folder);
    return std::ranges::any_of(files, [&](const std::string& file) {
        for (fs::path above = platform::to_path(file).parent_path(); above.has_relative_path();
             above = above.parent_path()) {
            if (above == path) return true;
        }
        return false;
    });
}

// What became of one game file.
struct Outcome {
    enum Kind { untouched, restored, forgotten, failed } kind = untouched;
    std::string why;  // for `failed`
};

// The bytes of a plain file in the backup folder; none for a link, a folder
// or a name that leads out of it.
std::optional<std::string> plain_file_bytes(const fs::path& folder, const std::string& name) {
    if (!is_plain_name(name)) return std::nullopt;
    const fs::path file = folder / platform::to_path(name);
    if (platform::entry_kind(file) != platform::PathKind::file) return std::nullopt;
    auto bytes = platform::read_file(file);
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

// The copy's bytes replace the file whole; the file keeps its attributes. A
// write that failed after the new bytes were in place (only the folder's
// flush failed) has restored the file all the same. A file whose folder is
// gone has no place to go back to.
Outcome restore_copy(const fs::path& folder, const std::string& target, const BackupCopy& copy) {
    const auto bytes = plain_file_bytes(folder, copy.name);
    if (!bytes) return {};
    const fs::path path = platform::to_path(target);
    const auto written = write_file_bytes(path, *bytes);
    if (written) return {Outcome::restored, {}};
    if (const auto now = platform::read_file(path); now && *now == *bytes) return {Outcome::restored, {}};
    if (platform::entry_kind(path.parent_path()) == platform::PathKind::none) return {};
    return {Outcome::failed, written.error()};
}

// A created file goes only while it is a plain file that holds the bytes of
// the record; any other file there is another program's now and stays. Once
// gone, or given up, the entry is forgotten, so that whatever file stands
// there later (FiveM writes its own) is backed up before the next edit.
Outcome remove_created(const fs::path& folder, const std::string& target, const CreatedFile& created) {
    fs::path path = platform::to_path(target);
    // Made through a link that led nowhere: the file goes, the link stays.
    if (platform::is_link(path)) path = platform::resolved_path(path).value_or(path);
    const platform::PathKind kind = platform::entry_kind(path);
    if (kind != platform::PathKind::file) return {Outcome::forgotten, {}};
    const auto written = created.record.empty() ? std::nullopt : plain_file_bytes(folder, created.record);
    const auto bytes = platform::read_file(path);
    if (!written || !bytes || *written != *bytes) return {Outcome::forgotten, {}};
    if (auto removed = platform::remove_file(path); !removed) {
        if (!is_missing(removed.error())) return {Outcome::failed, "not removed: " + removed.error().text};
    }
    return {Outcome::restored, {}};
}

// The listed entry of a game file, or the copy that stands for it unlisted.
std::optional<ManifestEntry> entry_for(const fs::path& folder, const BackupManifest& manifest,
                                       const std::string& file) {
    const auto listed = manifest.find(file);
    if (listed != manifest.end() && names_are_plain(listed->second) &&
        !std::holds_alternative<CreatedFolder>(listed->second))
        return listed->second;
    if (copy_stands(folder, platform::to_path(file))) return BackupCopy{backup_file_name(platform::to_path(file))};
    return std::nullopt;
}

struct Restore {
    fs::path folder;
    BackupManifest manifest;
    std::vector<std::string> files;
    Json restored = Json::array();
    std::vector<std::string> not_restored;
    bool changed = false;

    void game_file(const std::string& file) {
        const auto entry = entry_for(folder, manifest, file);
        if (!entry) return;
        Outcome outcome;
        if (const auto* copy = std::get_if<BackupCopy>(&*entry)) outcome = restore_copy(folder, file, *copy);
        if (const auto* created = std::get_if<CreatedFile>(&*entry)) outcome = remove_created(folder, file, *created);
        if (outcome.kind == Outcome::failed) {
            not_restored.push_back(file + " (" + outcome.why + ")");
            return;
        }
        if (outcome.kind == Outcome::restored) restored.push_back(file);
        if (const auto* created = std::get_if<CreatedFile>(&*entry)) forget_created(file, *created);
    }

    // An older list's record bears the copy's name: it goes with its entry,
    // or it would stand for a first copy of the next file there.
    void forget_created(const std::string& file, const CreatedFile& created) {
        if (created.record == backup_file_name(platform::to_path(file)))
            (void)platform::remove_file(folder / platform::to_path(created.record));
        forget(file);
    }

    // Deepest first; a folder that holds anything stays, and is forgotten.
    // Nothing goes while a created file could not be removed.
    void made_folders() {
        if (!not_restored.empty()) return;
        std::vector<std::string> made;
        for (const auto& [key, entry] : manifest)
            if (std::holds_alternative<CreatedFolder>(entry) && holds_a_game_file(key, files)) made.push_back(key);
        for (auto folder_text = made.rbegin(); folder_text != made.rend(); ++folder_text) {
            (void)platform::remove_empty_folder(platform::to_path(*folder_text));
            forget(*folder_text);
        }
    }

    void forget(const std::string& key) { changed |= manifest.erase(key) > 0; }

    // The restored paths; when any could not be restored, a text that says
    // which were and which were not.
    CommandResult answer() const {
        if (not_restored.empty()) return restored;
        std::string text = "Not restored: ";
        for (std::size_t i = 0; i < not_restored.size(); ++i) text += (i > 0 ? "; " : "") + not_restored[i];
        text += ". Restored: ";
        if (restored.empty()) text += "nothing";
        for (std::size_t i = 0; i < restored.size(); ++i)
            text += (i > 0 ? "; " : "") + restored[i].get<std::string>();
        return command_failed(text + ".");
    }
};

}  // namespace

CommandResult restore_setup_backups() {
    const auto lock = setup_lock();
    if (!lock) return command_failed(lock.error());
    Restore restore;
    restore.folder = backup_dir();
    auto manifest = open_manifest(restore.folder);
    if (!manifest) return command_failed(manifest.error());
    restore.manifest = std::move(*manifest);
    restore.files = game_files();
    for (const std::string& file : restore.files) restore.game_file(file);
    restore.made_folders();
    if (restore.changed) (void)write_manifest(restore.folder, restore.manifest);
    return restore.answer();
}

}  // namespace norvik::setup
