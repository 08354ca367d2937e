/*
 * Answers whether machine.json's "faults" object asks for an operation to be refused or a replace
 * to fail as on a full disk. Each question reads machine.json afresh, so a test can change the
 * faults between calls.
 */
#include "platform/sim/refusal_faults.hpp"

#include "platform/sim/machine.hpp"

namespace norvik::platform::sim_detail {

namespace {

// Only an array of strings can list a name; the name must match exactly, and non-string entries
// are skipped.
bool lists(const nlohmann::json& names, std::string_view name) {
    if (!names.is_array()) return false;
    for (const nlohmann::json& listed : names) {
        if (listed.is_string() && listed.get<std::string>() == name) return true;
    }
    return false;
}

// The machine's faults; null while they are being read (reading machine.json
// is a file read of its own).
nlohmann::json faults() {
    // Reading machine.json goes through file operations that may themselves ask for faults; this
    // per-thread flag makes that nested ask answer "no faults" instead of recursing.
    thread_local bool reading = false;
    if (reading) return nullptr;
    reading = true;
    auto machine = sim::Machine::from_env();
    nlohmann::json settings = machine ? machine->settings() : nlohmann::json();
    reading = false;
    if (!settings.is_object()) return nullptr;
    const auto found = settings.find("faults");
    return found != settings.end() && found->is_object() ? *found : nlohmann::json();
}

}  // namespace

// All three levels must have the expected shape; a missing or mistyped "faults", "refuse" or
// operation entry means no refusal.
bool refused(std::string_view operation, std::string_view name) {
    const nlohmann::json all = faults();
    if (!all.is_object()) return false;
    const auto refuse = all.find("refuse");
    if (refuse == all.end() || !refuse->is_object()) return false;
    const auto names = refuse->find(operation);
    return names != refuse->end() && lists(*names, name);
}

bool disk_full_for(std::string_view name) {
    const nlohmann::json all = faults();
    if (!all.is_object()) return false;
    const auto names = all.find("disk_full");
    return names != all.end() && lists(*names, name);
}

}  // namespace norvik::platform::sim_detail
