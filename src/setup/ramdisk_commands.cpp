// ramdisk_status, ramdisk_enable, ramdisk_disable and the start-up step that
// re-creates a RAM disk that went away (it does not survive a reboot). Each
// holds the setup lock, so two of them never attach two disks.
#include "setup/ramdisk_commands.hpp"

#include "common/game_paths.hpp"
#include "base/failure.hpp"
#include "common/process_runner.hpp"
#include "common/session_store.hpp"
#include "platform/platform.hpp"
#include "setup/file_text.hpp"
#include "setup/junction_line.hpp"
#include "setup/ram_disk.hpp"
#include "setup/setup_lock.hpp"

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

// The letter first: a crash between the two leaves the flag off.
std::expected<void, std::string> store_enabled(const std::string& letter) {
    NORVIK_TRY(session_set("ramdisk_letter", letter));
    return session_set("ramdisk", "1");
}

// Where the cache goes: the recorded RAM disk while it is attached (its
// drive holds the cache folder), so that a second enable attaches no second
// disk; otherwise the first free letter, for a new disk.
struct CacheDrive {
    std::string letter;
    bool attached = false;
};

std::expected<CacheDrive, std::string> cache_drive() {
    const auto stored = session_get("ramdisk_letter");
    const std::string recorded = stored ? first_character(*stored) : std::string{};
    if (recorded.size() == 1 && is_folder_entry(ram_disk_cache_folder(recorded))) return CacheDrive{recorded, true};

    const auto letter = free_drive_letter();
    if (!letter) return std::unexpected(std::string("No free drive letter"));
    return CacheDrive{std::string(1, *letter), false};
}

// The server-cache path is a link to the folder already.
bool points_at(const fs::path& link, const fs::path& folder) {
    return platform::is_link(link) && platform::same_entry(link, folder);
}

}  // namespace

CommandResult ramdisk_status() {
    const auto lock = setup_lock();
    if (!lock) return command_failed(lock.error());
    const GamePaths paths = discover_game_paths();
    const bool linked = paths.fivem_app_dir && platform::is_link(server_cache_path(*paths.fivem_app_dir));
    const auto letter = session_get("ramdisk_letter");

    Json status = Json::object();
    status["active"] = ramdisk_flag_on() && linked;
    status["imdisk"] = imdisk_installed();
    status["letter"] = letter ? Json(*letter) : Json(nullptr);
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
    const auto drive = cache_drive();
    if (!drive) return command_failed(drive.error());
    const std::string& letter_text = drive->letter;

    const fs::path server_cache = server_cache_path(*paths.fivem_app_dir);
    if (drive->attached && points_at(server_cache, ram_disk_cache_folder(letter_text))) {
        if (auto stored = store_enabled(letter_text); !stored) return command_failed(stored.error());
        return nullptr;
    }
    // A path cmd cannot take is refused before any disk is attached.
    const auto junction_line = junction_command_line(server_cache, ram_disk_cache_folder(letter_text));
    if (!junction_line) return command_failed(junction_line.error());
    if (!drive->attached) {
        if (auto created = create_ram_disk(letter_text, ram_disk_size_mb()); !created)
            return command_failed(created.error());
    }
    if (auto cleared = clear_server_cache(server_cache); !cleared)
        return command_failed(cleared.error());

    if (auto linked = run_junction_command(*junction_line); !linked) return command_failed(linked.error());

    if (auto stored = store_enabled(letter_text); !stored) return command_failed(stored.error());
    return nullptr;
}

CommandResult ramdisk_disable() {
    const auto lock = setup_lock();
    if (!lock) return command_failed(lock.error());
    const GamePaths paths = discover_game_paths();
    if (paths.fivem_app_dir) {
        const fs::path server_cache = server_cache_path(*paths.fivem_app_dir);
        if (platform::is_link(server_cache)) (void)platform::remove_file(server_cache);
        if (auto made = platform::create_folders(server_cache); !made) return command_failed(made.error().text);
    }

    const auto stored = session_get("ramdisk_letter");
    if (stored && !stored->empty())
        (void)run_hidden("imdisk", {"-D", "-m", first_character(*stored) + ":"});

    if (auto stored = session_set("ramdisk", "0"); !stored) return command_failed(stored.error());
    return nullptr;
}

void recover_ram_disk() {
    const auto lock = setup_lock();
    if (!lock || !ramdisk_flag_on()) return;
    const auto stored = session_get("ramdisk_letter");
    if (!stored || stored->empty()) return;
    const std::string letter = first_character(*stored);

    if (platform::is_present(platform::target_kind(ram_disk_root(letter)))) return;
    (void)create_ram_disk(letter, ram_disk_size_mb());
}

}  // namespace norvik::setup
