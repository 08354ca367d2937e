/*
 * Switches the Windows tweaks by writing under the current user's hive. Each writer returns null
 * on success, or a failed CommandResult carrying the operating-system error text. Keys are opened
 * through open_user_key with full access. The GPU writer rewrites only the preference entry inside
 * the existing settings text, and it removes the value when nothing is left.
 */
#include "setup/tweak_writers.hpp"

#include "common/game_paths.hpp"
#include "common/registry_values.hpp"
#include "common/text.hpp"
#include "platform/platform.hpp"
#include "setup/game_probe.hpp"
#include "setup/gpu_preference.hpp"
#include "setup/windows_tweaks.hpp"

namespace norvik::setup {

namespace {

using platform::Hive;

platform::Result<platform::RegKey> open_user_key(std::string_view subkey) {
    return platform::reg_create(Hive::current_user, subkey, platform::key_access::all_access);
}

CommandResult os_failure(const platform::OsError& error) { return command_failed(error.text); }

}  // namespace

CommandResult write_game_dvr_off(bool on) {
    // The stored number is inverted: on writes 0 and off writes 1. The same number goes to both
    // places.
    const platform::RegValue number = reg_dword(on ? 0 : 1);
    const auto store = open_user_key(game_config_store_key);
    if (!store) return os_failure(store.error());
    if (auto set = platform::reg_set(*store, game_dvr_value, number); !set)
        return os_failure(set.error());
    // If this key fails, the call returns with the first value already written.
    const auto capture = open_user_key(app_capture_key);
    if (!capture) return os_failure(capture.error());
    if (auto set = platform::reg_set(*capture, app_capture_value, number); !set)
        return os_failure(set.error());
    return nullptr;
}

CommandResult write_game_mode(bool on) {
    const auto bar = open_user_key(game_bar_key);
    if (!bar) return os_failure(bar.error());
    if (auto set = platform::reg_set(*bar, game_mode_value, reg_dword(on ? 1 : 0)); !set)
        return os_failure(set.error());
    return nullptr;
}

namespace {

// The value's settings text; empty when it is missing or holds no text.
std::string gpu_settings_text(const platform::RegKey& key, std::string_view name) {
    // A failed query and a non-text value both fall back to empty text, so the edit starts from
    // nothing.
    const auto value = platform::reg_query(key, name);
    if (!value) return {};
    return reg_text(*value).value_or(std::string{});
}

}  // namespace

CommandResult write_gpu_high_perf(bool on) {
    // The executable is located again on each call, because the writer's signature carries only
    // the switch.
    const auto fivem_exe = find_fivem_exe(discover_game_paths());
    if (!fivem_exe) return command_failed("FiveM.exe not found");
    const auto preferences = open_user_key(gpu_preferences_key);
    if (!preferences) return os_failure(preferences.error());
    // Only the GpuPreference entry is ours; the value goes once it is empty.
    const std::string settings = with_gpu_preference(gpu_settings_text(*preferences, *fivem_exe), on);
    // An empty result means no settings remain, so the value is deleted. The delete's result is
    // discarded, and the call answers success either way.
    if (settings.empty()) {
        (void)platform::reg_delete_value(*preferences, *fivem_exe);
        return nullptr;
    }
    // Stored as a string-typed value encoded as UTF-16LE, the form Windows keeps string values in.
    const platform::RegValue text{platform::reg_type::sz, utf8_to_utf16le(settings, true)};
    if (auto set = platform::reg_set(*preferences, *fivem_exe, text); !set)
        return os_failure(set.error());
    return nullptr;
}

}  // namespace norvik::setup
