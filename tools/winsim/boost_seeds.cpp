// Seeds of the boost's side of a new machine: power.json (its format is in
// powercfg_state.hpp), services.json (sc_services.hpp) and the registry key
// of Image File Execution Options, which every Windows has. Every machine
// gets the three stock schemes with Balanced active, the core-parking
// minimum at 100 %, and wuauserv and BITS running.
#include "platform/sim/registry_store.hpp"
#include "powercfg_state.hpp"
#include "sc_services.hpp"
#include "tools.hpp"

namespace norvik::winsim {

namespace {

constexpr const char* ifeo_root =
    "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options";

void seed_priority_root(const sim::Machine& machine) {
    machine.update("registry.json", [](nlohmann::json& registry) {
        registry = sim::normalized_registry(std::move(registry));
        sim::create_key(registry["HKEY_LOCAL_MACHINE"], sim::split_key_path(ifeo_root));
    });
}

}  // namespace

void seed_power(const sim::Machine& machine, const InitOptions&) {
    machine.store(power::file, power::stock_config());
    seed_priority_root(machine);
}

void seed_services(const sim::Machine& machine, const InitOptions&) {
    machine.store(services::file, services::stock_services());
}

}  // namespace norvik::winsim
