/*
 * Reads the current state of each Windows tweak from the registry for the scan. Each reader pairs
 * an on value (true, false, or null when unreadable) with whether the page may switch it. The
 * number-valued tweaks share number_state, and the GPU reader searches a text value named by the
 * executable path.
 */
#include "setup/tweak_readers.hpp"

#include "common/registry_values.hpp"

namespace norvik::setup {

namespace {

using platform::Hive;

// true / false by the test, null when the value cannot be read.
Json number_state(Hive hive, std::string_view key, std::string_view name, std::uint32_t on_value) {
    // A missing value and a value reg_number cannot turn into a number both end as null, so the
    // page can tell unknown apart from off.
    const auto value = reg_read(hive, key, name);
    const auto number = value ? reg_number(*value) : std::nullopt;
    if (!number) return nullptr;
    return *number == on_value;
}

}  // namespace

TweakState read_game_dvr_off(const std::optional<std::string>&) {
    // On means the stored number is 0, matching write_game_dvr_off, which writes 0 when switching
    // on.
    return {number_state(Hive::current_user, game_config_store_key, game_dvr_value, 0), true};
}

TweakState read_game_mode(const std::optional<std::string>&) {
    return {number_state(Hive::current_user, game_bar_key, game_mode_value, 1), true};
}

TweakState read_gpu_high_perf(const std::optional<std::string>& fivem_exe) {
    // Without the executable path there is no value name to look up, so the tweak is unknown and
    // not switchable.
    if (!fivem_exe) return {nullptr, false};
    const auto value = reg_read(Hive::current_user, gpu_preferences_key, *fivem_exe);
    const auto text = value ? reg_text(*value) : std::nullopt;
    // A path with no stored text is unknown but still switchable.
    if (!text) return {nullptr, true};
    return {text->find("GpuPreference=2") != std::string::npos, true};
}

TweakState read_hags(const std::optional<std::string>&) {
    // Read from the machine-wide hive and reported as not available, matching its table row, which
    // has no writer.
    return {number_state(Hive::local_machine, graphics_drivers_key, hardware_scheduling_value, 2), false};
}

}  // namespace norvik::setup
