#pragma once
// The commands of `winsim` the machine manager, one file each.

#include "tools.hpp"

#include <filesystem>
#include <string>

namespace norvik::winsim {

// Exit codes of the manager: 0 done, 1 failed (missing thing, I/O error),
// 2 bad arguments (the usage text is printed).
inline constexpr int exit_failed = 1;
inline constexpr int exit_usage = 2;

int usage();
// Prints "winsim: <message>" to standard error and returns exit_failed.
int fail(const std::string& message);

int init_command(const Args& args);
int proc_command(const sim::Machine& machine, const Args& args);
int reg_command(const sim::Machine& machine, const Args& args);
int state_command(const sim::Machine& machine, const Args& args);
int set_command(const sim::Machine& machine, const Args& args);
int unset_command(const sim::Machine& machine, const Args& args);

// The demo content that is this module's own: FiveM installed with its
// caches, and the CitizenFX folder with fivem.cfg and gta5_settings.xml.
// An error text on failure.
std::string install_demo_fivem(const sim::Machine& machine);

// The game files of the demo machine.
extern const char* const demo_fivem_cfg;
extern const char* const demo_gta5_settings_xml;  // LF line ends; written with CRLF

// Writes a whole file, creating its folder; an error text on failure.
std::string write_whole_file(const std::filesystem::path& path, const std::string& bytes);

}  // namespace norvik::winsim
