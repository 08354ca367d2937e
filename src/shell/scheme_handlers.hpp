#pragma once
// The application scheme (the embedded page) and the ipc scheme (the command channel).

#include "shell/shell_state.hpp"

namespace norvik::shell {

void register_schemes(ShellState& state);

}  // namespace norvik::shell
