#pragma once
// Facts about the installed game and the graphics card.

#include "common/game_paths.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace norvik::setup {

// FiveM.exe in the application folder or else in its parent, the first that
// is a file with links followed; its path text.
[[nodiscard]] std::optional<std::string> find_fivem_exe(const GamePaths& paths);

// The largest "HardwareInformation.qwMemorySize" of the display adapters, in
// whole MiB; absent when no adapter reports at least 1 MiB.
std::optional<std::uint64_t> detect_vram_mb();

}  // namespace norvik::setup
