#pragma once
// The scan's readers of the Windows tweaks (rows of windows_tweaks()).

#include "setup/windows_tweaks.hpp"

namespace norvik::setup {

TweakState read_game_dvr_off(const std::optional<std::string>& fivem_exe);
TweakState read_game_mode(const std::optional<std::string>& fivem_exe);
// Not available without FiveM.exe.
TweakState read_gpu_high_perf(const std::optional<std::string>& fivem_exe);
// Shown only.
TweakState read_hags(const std::optional<std::string>& fivem_exe);

}  // namespace norvik::setup
