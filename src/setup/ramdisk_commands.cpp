// ramdisk_status, ramdisk_enable, ramdisk_disable and the start-up step that
// re-creates a RAM disk that went away (it does not survive a reboot). Each
// holds the setup lock, so two of them never attach two disks. The store
// names every disk the program attached: its letter is stored before the
// attach, and a failed enable detaches what it attached.
#include "setup/ramdisk_commands.hpp"

#include "common/game_paths.hpp"
#include "base/failure.hpp"
#include "common/session_store.hpp"
#include "platform/platform.hpp"
#include "setup/file_text.hpp"
#include "setup/junction_line.hpp"
#include "setup/ram_disk.hpp"
#include "setup/setup_lock.hpp"

#include <algorithm>
#include <optional>
#include <system_error>

namespace norvik::setup {

namespace fs = std::filesystem;

namespace {

bool is_real_folder(const fs::path& path) { return platform::entry_kind(path) == platform::PathKind::folder; }

bool ramdisk_flag_on() { return session_get("ramdisk") == "1"; }

// Makes room for the junction. The RAM disk starts empty: a real cache
// folder goes with everything in it; an old link goes, its target stays.
std::expected<void, std::string> clear_server_cache(const fs::path& path) {
    if (is_real_folder(path)) {
        if (auto removed = platform::remove_tree(path, /*keep_folder=*/false); !removed)
            return std::unexpected(removed.error().text);
    } else if (platform::is_link(path)) {
        (void)platform::remove_file(path);
    }
    return {};
}

// The server-cache path is a link to the folder already.
bool points_at(const fs::path& link, const fs::path& folder) {
    return platform::is_link(link) && platform::same_entry(link, folder);
}

// The letter of the attached RAM disk whose cache folder the server-cache
// junction leads to.
std::optional<std::string> letter_behind(const fs::path& server_cache) {
    if (!platform::is_link(server_cache)) return std::nullopt;
    for (const char letter : RAMDISK_LETTERS) {
        const std::string text(1, letter);
        if (platform::same_entry(server_cache, ram_disk_cache_folder(text))) return text;
    }
    return std::nullopt;
}

// The program's disk as the store records it; when the store has lost the
// letter (a damaged session.json reads as empty), the disk the junction
// leads to.
struct DiskRecord {
    std::string letter;  // the first character of the stored text; empty: none
    bool stored = false;
};

DiskRecord disk_record(const std::optional<fs::path>& server_cache) {
    if (const auto stored = session_get("ramdisk_letter"); stored && !stored->empty())
        return {first_character(*stored), true};
    if (server_cache) {
        if (auto found = letter_behind(*server_cache)) return {std::move(*found), false};
    }
    return {};
}

// The program's disk is attached at the letter, its cache folder made.
bool disk_ready(const std::string& letter) {
    return letter.size() == 1 && is_folder_entry(ram_disk_cache_folder(letter));
}

// The letter for a new disk: the recorded one while it is free, so that the
// junction and the store keep naming one drive; else the first free one.
std::expected<std::string, std::string> letter_for_new_disk(const std::string& recorded) {
    const bool listed = recorded.size() == 1 &&
                        std::find(RAMDISK_LETTERS.begin(), RAMDISK_LETTERS.end(), recorded.front()) !=
                            RAMDISK_LETTERS.end();
    if (listed && !drive_present(recorded)) return recorded;
    const auto letter = free_drive_letter();
    if (!letter) return std::unexpected(std::string("No free drive letter"));
    return std::string(1, *letter);
}

// The letter first, flag second: a crash between the two leaves the flag as
// it was, and the disk recorded.
std::expected<void, std::string> store_enabled(const std::string& letter) {
    NORVIK_TRY(session_set("ramdisk_letter", letter));
    return session_set("ramdisk", "1");
}

// Clears the server-cache path and makes the junction to the disk's folder.
std::expected<void, std::string> link_server_cache(const fs::path& server_cache, const std::string& junction_line) {
    NORVIK_TRY(clear_server_cache(server_cache));
    return run_junction_command(junction_line);
}

// A failure after this call attached the disk: the disk goes again, so that
// a failed enable holds no memory.
std::string undo_attach(const std::string& letter, std::string error) {
    if (auto detached = detach_ram_disk(letter); !detached) error += "; " + detached.error();
    return error;
}

}  // namespace

CommandResult ramdisk_status() {
    const auto lock = setup_lock();
    if (!lock) return command_failed(lock.error());
    const GamePaths paths = discover_game_paths();
    const std::optional<fs::path> server_cache =
        paths.fivem_app_dir ? std::optional(server_cache_path(*paths.fivem_app_dir)) : std::nullopt;
    const bool linked = server_cache && platform::is_link(*server_cache);
    const auto letter = session_get("ramdisk_letter");
    const DiskRecord record = disk_record(server_cache);
    // A store that lost both settings has the junction's word for them.
    const bool on = ramdisk_flag_on() || (!record.stored && !record.letter.empty() && !session_get("ramdisk"));

    Json status = Json::object();
    status["active"] = on && linked;
    status["imdisk"] = imdisk_installed();
    status["letter"] = letter ? Json(*letter) : record.letter.empty() ? Json(nullptr) : Json(record.letter);
    status["recommend_mb"] = ram_disk_size_mb();
    status["windows"] = true;
    return status;
}

CommandResult ramdisk_enable() {
    const auto lock = setup_lock();
    if (!lock) return command_failed(lock.error());
    const GamePaths paths = discover_game_paths();
    if (!paths.fivem_app_dir) return command_failed("FiveM install not found");
    if (!imdisk_installed()) return command_failed("ImDisk is not installed");
    const fs::path server_cache = server_cache_path(*paths.fivem_app_dir);
    const DiskRecord record = disk_record(server_cache);

    // The program's disk, attached (a run that ended right after the attach
    // left it without its folder): used again, never a second one.
    if (record.letter.size() == 1 && !disk_ready(record.letter) && is_program_disk(record.letter)) {
        if (auto made = platform::create_folders(ram_disk_cache_folder(record.letter)); !made)
            return command_failed(made.error().text);
    }
    if (disk_ready(record.letter)) {
        const fs::path folder = ram_disk_cache_folder(record.letter);
        if (!points_at(server_cache, folder)) {
            const auto junction_line = junction_command_line(server_cache, folder);
            if (!junction_line) return command_failed(junction_line.error());
            if (auto linked = link_server_cache(server_cache, *junction_line); !linked)
                return command_failed(linked.error());
        }
        if (auto stored = store_enabled(record.letter); !stored) return command_failed(stored.error());
        return nullptr;
    }

    const auto letter = letter_for_new_disk(record.letter);
    if (!letter) return command_failed(letter.error());
    // A path cmd cannot take is refused before any disk is attached.
    const auto junction_line = junction_command_line(server_cache, ram_disk_cache_folder(*letter));
    if (!junction_line) return command_failed(junction_line.error());
    // Recorded before it is attached: whatever ends this command later, the
    // store names every disk it made.
    if (auto stored = session_set("ramdisk_letter", *letter); !stored) return command_failed(stored.error());
    if (auto created = create_ram_disk(*letter, ram_disk_size_mb()); !created)
        return command_failed(created.error());
    if (auto linked = link_server_cache(server_cache, *junction_line); !linked)
        return command_failed(undo_attach(*letter, linked.error()));
    if (auto stored = session_set("ramdisk", "1"); !stored) return command_failed(stored.error());
    return nullptr;
}

CommandResult ramdisk_disable() {
    const auto lock = setup_lock();
    if (!lock) return command_failed(lock.error());
    const GamePaths paths = discover_game_paths();
    const std::optional<fs::path> server_cache =
        paths.fivem_app_dir ? std::optional(server_cache_path(*paths.fivem_app_dir)) : std::nullopt;
    // Read before the junction goes: it may be all that names the disk.
    const DiskRecord record = disk_record(server_cache);
    if (!record.stored && !record.letter.empty()) {
        if (auto stored = session_set("ramdisk_letter", record.letter); !stored) return command_failed(stored.error());
    }
    if (server_cache) {
        if (platform::is_link(*server_cache)) (void)platform::remove_file(*server_cache);
        if (auto made = platform::create_folders(*server_cache); !made) return command_failed(made.error().text);
    }

    if (!record.letter.empty()) {
        if (auto detached = detach_ram_disk(record.letter); !detached) return command_failed(detached.error());
    }

    if (auto stored = session_set("ramdisk", "0"); !stored) return command_failed(stored.error());
    return nullptr;
}

// The disk is made again only while the junction is there to use it: a
// disable that ended after its detach has removed the junction already.
void recover_ram_disk() {
    const auto lock = setup_lock();
    if (!lock || !ramdisk_flag_on()) return;
    const auto stored = session_get("ramdisk_letter");
    if (!stored || stored->empty()) return;
    const std::string letter = first_character(*stored);

    if (platform::is_present(platform::target_kind(ram_disk_root(letter)))) return;
    const GamePaths paths = discover_game_paths();
    if (!paths.fivem_app_dir || !platform::is_link(server_cache_path(*paths.fivem_app_dir))) return;
    (void)create_ram_disk(letter, ram_disk_size_mb());
}

}  // namespace norvik::setup
