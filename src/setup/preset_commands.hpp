#pragma once
// Page commands: a graphics preset, and the texture budget from the video memory.

#include "common/command_result.hpp"

#include <string>

namespace norvik::setup {

[[nodiscard]] CommandResult apply_preset(const std::string& id);
[[nodiscard]] CommandResult apply_auto_budget();

}  // namespace norvik::setup
