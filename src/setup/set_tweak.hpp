#pragma once
// Page command: one Windows tweak on or off.

#include "common/command_result.hpp"

#include <string>

namespace norvik::setup {

[[nodiscard]] CommandResult set_tweak(const std::string& id, bool on);

}  // namespace norvik::setup
