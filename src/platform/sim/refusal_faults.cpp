#include "platform/sim/refusal_faults.hpp"

#include "platform/sim/machine.hpp"

namespace norvik::platform::sim_detail {

bool refused(std::string_view operation, std::string_view name) {
    auto machine = sim::Machine::from_env();
    if (!machine) return false;
    const nlohmann::json settings = machine->settings();
    const auto faults = settings.find("faults");
    if (faults == settings.end() || !faults->is_object()) return false;
    const auto refuse = faults->find("refuse");
    if (refuse == faults->end() || !refuse->is_object()) return false;
    const auto names = refuse->find(operation);
    if (names == refuse->end() || !names->is_array()) return false;
    for (const nlohmann::json& listed : *names) {
        if (listed.is_string() && listed.get<std::string>() == name) return true;
    }
    return false;
}

}  // namespace norvik::platform::sim_detail
