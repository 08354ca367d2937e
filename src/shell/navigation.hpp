#pragma once
// The window stays on the application origin; new windows go to the opener.

#include "shell/shell_state.hpp"

#include <string>

namespace norvik::shell {

void connect_navigation(ShellState& state);
// Hands a URL to the opener plugin through the grant.
void open_externally(ShellState& state, const std::string& url);

}  // namespace norvik::shell
