#pragma once
// Page command: puts back the game files saved before setup changed them.

#include "common/command_result.hpp"

namespace norvik::setup {

[[nodiscard]] CommandResult restore_setup_backups();

}  // namespace norvik::setup
