#pragma once
// The shell's own facilities (application, window queries, ...).

#include "shell/shell_state.hpp"

namespace norvik::shell {

PluginRegistry shell_facilities(ShellState& state);

}  // namespace norvik::shell
