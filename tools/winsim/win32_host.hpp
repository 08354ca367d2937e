#pragma once
// winsim.exe's manager on Windows (under Wine): the registry, the user's
// folders and processes are the system's own, so `init` seeds those, and
// the machine folder keeps only the tools' state.
#ifdef _WIN32

#include <nlohmann/json.hpp>

#include <string>

namespace norvik::winsim {

// machine.json for the real user: the environment and known folders as the
// system gives them.
nlohmann::json host_machine_settings(bool admin);

// Copies of this program where the core finds the tools: tasklist, powercfg,
// sc, cmd and imdisk (removed there without it) in the system folder, in
// place of Wine's own, each named native in Wine's load order
// (HKCU\Software\Wine\DllOverrides) so that Wine runs the copy and not its
// built-in program; PresentMon.exe in binaries\ beside this program.
std::string install_host_tools(bool with_imdisk);

// Writes every key and value of a registry.json document into the real
// registry, bytes and types unchanged.
std::string export_registry(const nlohmann::json& registry);

// The real registry under the keys the program reads or writes, in the form
// of registry.json.
nlohmann::json host_registry_state();

}  // namespace norvik::winsim

#endif
