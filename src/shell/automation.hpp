#pragma once
// WebKit automation for WebDriver sessions.

#include "shell/shell_state.hpp"

namespace norvik::shell {

void enable_automation(ShellState& state);

}  // namespace norvik::shell
