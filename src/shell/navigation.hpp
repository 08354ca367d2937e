#pragma once
// The window stays on the application origin; new windows go to the opener.

#include "shell/shell_state.hpp"

#include <string>

namespace norvik::shell {

void connect_navigation(ShellState& state);
// Makes the page's presses known to open_externally (each one a gesture).
void watch_gestures(WebKitUserContentManager* manager, ShellState& state);
// Hands a URL to the opener plugin through the grant: one per user gesture
// (a press of a pointer or a key in the page), as a browser allows one
// pop-up per click; the others of that gesture, and a request that comes
// from none, open nothing.
void open_externally(ShellState& state, const std::string& url, bool user_gesture);

}  // namespace norvik::shell
