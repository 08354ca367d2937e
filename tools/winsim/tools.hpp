#pragma once
// winsim's tools and machine seeds. Each tool main gets the machine and the
// arguments after the program name and returns the exit code; it prints what
// the real tool prints (CRLF line ends where the real tool uses them).

#include "platform/sim/machine.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace norvik::winsim {

using Args = std::vector<std::string>;

int tasklist_main(const sim::Machine& machine, const Args& args);
int powercfg_main(const sim::Machine& machine, const Args& args);
int sc_main(const sim::Machine& machine, const Args& args);
// cmd reads its whole command line (the text after its own name) itself.
int cmd_main(const sim::Machine& machine, std::string_view command_line);
int imdisk_main(const sim::Machine& machine, const Args& args);
int presentmon_main(const sim::Machine& machine, const Args& args);

// A tool whose state file could not be written has not done its work: says
// so on standard error and gives the exit code 1.
int state_write_failed(std::string_view tool, std::string_view file, const platform::OsError& error);

// `winsim ...`: init, proc, reg, state and the other management commands.
int manager_main(const Args& args);

// Options of `winsim init`.
struct InitOptions {
    bool demo = false;
    bool admin = false;
    bool imdisk = true;  // --no-imdisk leaves imdisk.exe out of System32
};

// Seeds of a new machine, one per area; each writes its own state files.
void seed_power(const sim::Machine& machine, const InitOptions& options);
void seed_services(const sim::Machine& machine, const InitOptions& options);
void seed_setup_fixtures(const sim::Machine& machine, const InitOptions& options);
void seed_presentmon(const sim::Machine& machine, const InitOptions& options);

}  // namespace norvik::winsim
