#pragma once
// The persistent Windows tweaks the scan reports, in their listed order.

#include <array>
#include <string_view>

namespace norvik::setup {

struct WindowsTweak {
    std::string_view id;
    std::string_view label;
};

inline constexpr std::array<WindowsTweak, 4> WINDOWS_TWEAKS{{
    {"game_dvr_off", "Game DVR off"},
    {"game_mode", "Windows Game Mode"},
    {"gpu_high_perf", "High-performance GPU for FiveM"},
    {"hags", "Hardware GPU scheduling (info)"},
}};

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
