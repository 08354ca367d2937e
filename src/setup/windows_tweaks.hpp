#pragma once
// The persistent Windows tweaks: one table that both the scan and set_tweak
// run from, and the registry places they use.

#include "common/command_result.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace norvik::setup {

// What the scan shows of a tweak: on (true, false, or null when it cannot be
// read) and whether the page may switch it.
struct TweakState {
    Json on;
    bool available = true;
};

struct WindowsTweak {
    std::string_view id;
    std::string_view label;
    // The tweak's state; `fivem_exe` is FiveM.exe's path text, when found.
    TweakState (*read)(const std::optional<std::string>& fivem_exe);
    // Switches it; null for a tweak that is shown only.
    CommandResult (*write)(bool on);
};

// The rows, in the order the scan lists them.
const std::array<WindowsTweak, 4>& windows_tweaks();

inline constexpr std::string_view game_config_store_key = "System\\GameConfigStore";
inline constexpr std::string_view game_dvr_value = "GameDVR_Enabled";
inline constexpr std::string_view app_capture_key =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\GameDVR";
inline constexpr std::string_view app_capture_value = "AppCaptureEnabled";
inline constexpr std::string_view game_bar_key = "Software\\Microsoft\\GameBar";
inline constexpr std::string_view game_mode_value = "AutoGameModeEnabled";
inline constexpr std::string_view gpu_preferences_key =
    "Software\\Microsoft\\DirectX\\UserGpuPreferences";
inline constexpr std::string_view graphics_drivers_key =
    "SYSTEM\\CurrentControlSet\\Control\\GraphicsDrivers";
inline constexpr std::string_view hardware_scheduling_value = "HwSchMode";

}  // namespace norvik::setup
