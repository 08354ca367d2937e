#pragma once
// set_tweak's writers of the Windows tweaks under HKEY_CURRENT_USER (rows of
// windows_tweaks()); each answers null or the operating-system error text.

#include "common/command_result.hpp"

namespace norvik::setup {

CommandResult write_game_dvr_off(bool on);
CommandResult write_game_mode(bool on);
// Needs FiveM.exe; only its GpuPreference entry is the program's.
CommandResult write_gpu_high_perf(bool on);

}  // namespace norvik::setup
