#pragma once
// When WebKit's web process ends (a crash, its memory limit), the view keeps
// its last frame and takes no input. The page is loaded again, with
// "#reloaded" so that it can say so once; the program's state lives in the
// core and is kept. When the process ends again soon after such a reload,
// the window shows a plain message in place of the view instead.

#include "shell/shell_state.hpp"

namespace norvik::shell {

void watch_web_process(ShellState& state);

}  // namespace norvik::shell
