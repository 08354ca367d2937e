#pragma once
// The Setup tab's scan: the game, its settings, caches, tweaks and backups.

#include "common/command_result.hpp"

namespace norvik::setup {

[[nodiscard]] CommandResult setup_scan();

}  // namespace norvik::setup
