#pragma once
// The program's entry.

namespace norvik {

// Registers the plugins, the setup hook and the command handler, builds the
// application context on an 8 MiB thread, then runs the event loop. Start-up
// failures print a message and return 101.
int app_main(int argc, char** argv);

}  // namespace norvik
