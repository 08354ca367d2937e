/*
 * Helpers over the services.json document: a stock list, lookup by name, the clock in Unix
 * milliseconds and the step that ends an expired pending state. find_service returns a pointer
 * into the caller's own document, so edits made through it change that document.
 */
#include "sc_services.hpp"

#include "base/ascii_case.hpp"

#include "platform/sim/registry_store.hpp"

#include <chrono>
#include <string>

namespace norvik::winsim::services {

namespace {

using nlohmann::json;

// With zero delays and refuses_stop false, a stop or start of these services settles at the next
// look.
json service(std::string_view name, int pid) {
    return {{"name", name},       {"type", 32},        {"state", "RUNNING"},
            {"pid", pid},         {"stop_ms", 0},      {"start_ms", 0},
            {"refuses_stop", false}, {"pending_until_ms", 0}};
}

}  // namespace

json stock_services() {
    return {{"services", json::array({service("wuauserv", 1204), service("BITS", 2216)})}};
}

json* find_service(json& config, std::string_view name) {
    if (!config.is_object()) return nullptr;
    const auto list = config.find("services");
    if (list == config.end() || !list->is_array()) return nullptr;
    for (json& entry : *list) {
        if (!entry.is_object()) continue;
        const auto it = entry.find("name");
        if (it != entry.end() && it->is_string() &&
            equals_ignoring_ascii_case(it->get<std::string>(), name)) {
            return &entry;
        }
    }
    return nullptr;
}

std::uint64_t now_ms() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void settle(json& service, std::uint64_t now) {
    const std::string state = service.value("state", "STOPPED");
    if (state != "STOP_PENDING" && state != "START_PENDING") return;
    // A missing pending_until_ms counts as 0, so the state settles at once; when now equals the
    // deadline, it also settles.
    if (now < service.value("pending_until_ms", std::uint64_t{0})) return;
    service["state"] = state == "STOP_PENDING" ? "STOPPED" : "RUNNING";
}

}  // namespace norvik::winsim::services
