#pragma once
// The program's entry.

namespace norvik {

// Registers the plugins, the setup hook and the command handler, builds the
// application context on an 8 MiB thread, then runs the event loop. Start-up
// failures print a message and return 101. `report_first_load` adds the
// launch benchmark's report (shell/bench/launch_probe.cpp); the program
// itself never reports.
int app_main(int argc, char** argv, bool report_first_load = false);

}  // namespace norvik
