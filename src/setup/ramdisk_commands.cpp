// ramdisk_status, ramdisk_enable, ramdisk_disable and the start-up step that
// re-creates a RAM disk that went away (it does not survive a reboot).
#include "main/game_paths.hpp"
#include "main/process_runner.hpp"
#include "main/session_store.hpp"
#include "platform/platform.hpp"
#include "setup/file_text.hpp"
#include "setup/junction_line.hpp"
#include "setup/ram_disk.hpp"
#include "setup/remove_tree.hpp"
#include "setup/setup_commands.hpp"

#include <system_error>

namespace norvik::setup {

namespace fs = std::filesystem;

namespace {

bool is_real_folder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(fs::status(path, ec)) && !platform::is_link(path);
}

bool ramdisk_flag_on() { return session_get("ramdisk") == "1"; }

// Makes room for the junction. The RAM disk starts empty: a real cache
// folder goes with everything in it; an old link goes, its target stays.
std::expected<void, std::string> clear_server_cache(const fs::path& path) {
    if (is_real_folder(path)) return remove_tree(path);
    if (platform::is_link(path)) {
        std::error_code ignored;
        fs::remove(path, ignored);
    }
    return {};
}

}  // namespace

CommandResult ramdisk_status() {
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
    const GamePaths paths = discover_game_paths();
    if (!paths.fivem_app_dir) return command_failed("FiveM install not found");
    if (!imdisk_installed()) return command_failed("ImDisk is not installed");
    const auto letter = free_drive_letter();
    if (!letter) return command_failed("No free drive letter");
    const std::string letter_text(1, *letter);
    const fs::path server_cache = server_cache_path(*paths.fivem_app_dir);
    const auto junction_line = junction_command_line(server_cache, ram_disk_cache_folder(letter_text));
    if (!junction_line) return command_failed(junction_line.error());

    if (auto created = create_ram_disk(letter_text, ram_disk_size_mb()); !created)
        return command_failed(created.error());

    if (auto cleared = clear_server_cache(server_cache); !cleared)
        return command_failed(cleared.error());

    if (auto linked = run_junction_command(*junction_line); !linked) return command_failed(linked.error());

    session_set("ramdisk", "1");
    session_set("ramdisk_letter", letter_text);
    return nullptr;
}

CommandResult ramdisk_disable() {
    const GamePaths paths = discover_game_paths();
    if (paths.fivem_app_dir) {
        const fs::path server_cache = server_cache_path(*paths.fivem_app_dir);
        std::error_code ec;
        if (platform::is_link(server_cache)) fs::remove(server_cache, ec);
        ec.clear();
        fs::create_directories(server_cache, ec);
        if (ec) return command_failed(os_error_text(ec));
    }

    const auto stored = session_get("ramdisk_letter");
    if (stored && !stored->empty())
        (void)run_hidden("imdisk", {"-D", "-m", first_character(*stored) + ":"});

    session_set("ramdisk", "0");
    return nullptr;
}

void recover_ram_disk() {
    if (!ramdisk_flag_on()) return;
    const auto stored = session_get("ramdisk_letter");
    if (!stored || stored->empty()) return;
    const std::string letter = first_character(*stored);

    std::error_code ec;
    const fs::file_status root = fs::status(ram_disk_root(letter), ec);
    if (!ec && fs::exists(root)) return;
    (void)create_ram_disk(letter, ram_disk_size_mb());
}

}  // namespace norvik::setup
