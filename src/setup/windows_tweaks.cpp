/*
 * Defines the one table that pairs each tweak's id and label with its reader and writer. A null
 * writer marks a tweak as shown only.
 */
#include "setup/windows_tweaks.hpp"

#include "setup/tweak_readers.hpp"
#include "setup/tweak_writers.hpp"

namespace norvik::setup {

const std::array<WindowsTweak, 4>& windows_tweaks() {
    // A static constexpr table, so the returned reference stays valid for the program's whole
    // life.
    static constexpr std::array<WindowsTweak, 4> rows{{
        {"game_dvr_off", "Game DVR off", read_game_dvr_off, write_game_dvr_off},
        {"game_mode", "Windows Game Mode", read_game_mode, write_game_mode},
        {"gpu_high_perf", "High-performance GPU for FiveM", read_gpu_high_perf, write_gpu_high_perf},
        {"hags", "Hardware GPU scheduling (info)", read_hags, nullptr},
    }};
    return rows;
}

}  // namespace norvik::setup
