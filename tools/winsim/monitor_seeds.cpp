// The simulated PresentMon's part of a new machine: the CSV form it writes.
#include "presentmon_csv.hpp"
#include "tools.hpp"

namespace norvik::winsim {

void seed_presentmon(const sim::Machine& machine, const InitOptions&) {
    machine.update("machine.json", [](nlohmann::json& settings) {
        if (!settings.is_object()) return;
        settings["presentmon"] = {{"csv_format", csv_format_v1}};
    });
}

}  // namespace norvik::winsim
