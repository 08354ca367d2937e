// setup_scan: what the Setup tab shows before the user acts. Only reads.
#include "setup/setup_scan.hpp"

#include "common/game_paths.hpp"
#include "common/registry_values.hpp"
#include "common/session_store.hpp"
#include "platform/platform.hpp"
#include "setup/cache_categories.hpp"
#include "setup/dir_size.hpp"
#include "setup/game_probe.hpp"
#include "setup/windows_tweaks.hpp"

#include <system_error>

namespace norvik::setup {

namespace fs = std::filesystem;

namespace {

using platform::Hive;

Json optional_json(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json(nullptr);
}

// true / false by the test, null when the value cannot be read.
Json number_state(Hive hive, std::string_view key, std::string_view name,
                  std::uint32_t on_value) {
    const auto value = reg_read(hive, key, name);
    const auto number = value ? reg_number(*value) : std::nullopt;
    if (!number) return nullptr;
    return *number == on_value;
}

Json gpu_preference_state(const std::string& fivem_exe) {
    const auto value = reg_read(Hive::current_user, gpu_preferences_key, fivem_exe);
    const auto text = value ? reg_text(*value) : std::nullopt;
    if (!text) return nullptr;
    return text->find("GpuPreference=2") != std::string::npos;
}

Json tweak_entry(const WindowsTweak& tweak, Json on, bool available) {
    Json entry = Json::object();
    entry["id"] = tweak.id;
    entry["label"] = tweak.label;
    entry["on"] = std::move(on);
    entry["available"] = available;
    return entry;
}

Json cache_entries(const GamePaths& paths) {
    Json caches = Json::array();
    if (!paths.fivem_app_dir) return caches;
    for (const CacheCategory& category : CACHE_CATEGORIES) {
        const fs::path folder = cache_folder(*paths.fivem_app_dir, category);
        Json entry = Json::object();
        entry["id"] = category.id;
        entry["label"] = category.label;
        entry["path"] = platform::path_text(folder);
        const auto contents = cache_contents_folder(*paths.fivem_app_dir, category);
        entry["bytes"] = contents ? dir_size(*contents) : 0;
        entry["safe"] = category.safe;
        caches.push_back(std::move(entry));
    }
    return caches;
}

Json tweak_entries(const GamePaths& paths) {
    const auto fivem_exe = find_fivem_exe(paths);
    Json tweaks = Json::array();
    tweaks.push_back(tweak_entry(
        WINDOWS_TWEAKS[0], number_state(Hive::current_user, game_config_store_key, game_dvr_value, 0),
        true));
    tweaks.push_back(tweak_entry(
        WINDOWS_TWEAKS[1], number_state(Hive::current_user, game_bar_key, game_mode_value, 1), true));
    tweaks.push_back(fivem_exe
                         ? tweak_entry(WINDOWS_TWEAKS[2], gpu_preference_state(*fivem_exe), true)
                         : tweak_entry(WINDOWS_TWEAKS[2], nullptr, false));
    tweaks.push_back(tweak_entry(
        WINDOWS_TWEAKS[3],
        number_state(Hive::local_machine, graphics_drivers_key, hardware_scheduling_value, 2),
        false));
    return tweaks;
}

bool fivem_found(const GamePaths& paths) {
    if (paths.fivem_app_dir) return true;
    if (paths.settings_kind != "none") return true;
    return platform::is_present(platform::target_kind(paths.fivem_cfg));
}

}  // namespace

CommandResult setup_scan() {
    const GamePaths paths = discover_game_paths();
    Json caches = cache_entries(paths);
    Json tweaks = tweak_entries(paths);

    Json report = Json::object();
    report["fivem_found"] = fivem_found(paths);
    report["app_dir"] = paths.fivem_app_dir ? Json(platform::path_text(*paths.fivem_app_dir))
                                            : Json(nullptr);
    report["settings_kind"] = paths.settings_kind;
    report["caches"] = std::move(caches);
    report["tweaks"] = std::move(tweaks);
    report["last_preset"] = optional_json(session_get("preset"));
    const auto vram = detect_vram_mb();
    report["vram_mb"] = vram ? Json(*vram) : Json(nullptr);
    report["windows"] = true;
    return report;
}

}  // namespace norvik::setup
