// Memory figures, the standby-list purge and the timer request of the
// simulated machine: read from machine.json, counted in counters.json.
#include "platform/platform.hpp"
#include "platform/sim/machine.hpp"

namespace norvik::platform {

namespace {

// Only a JSON true sets a fault: "memory_status_fails": 1 or "true" leaves it unset.
bool fault_set(const nlohmann::json& settings, const char* name) {
    const auto faults = settings.find("faults");
    if (faults == settings.end() || !faults->is_object()) return false;
    const auto flag = faults->find(name);
    return flag != faults->end() && flag->is_boolean() && flag->get<bool>();
}

// Only an unsigned integer counts, so a negative, fractional or string figure reads as absent.
std::optional<std::uint64_t> unsigned_member(const nlohmann::json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end() || !it->is_number_unsigned()) return std::nullopt;
    return it->get<std::uint64_t>();
}

void bump(const char* counter) {
    // Without a machine, nothing is counted and no error is reported.
    if (auto machine = sim::Machine::from_env()) machine->bump_counter(counter);
}

}  // namespace

Result<MemoryStatus> memory_status() {
    auto machine = sim::Machine::from_env();
    // A missing machine answers as a missing file; a set fault, or a missing "memory" object or
    // figure, answers as an invalid parameter.
    if (!machine) return std::unexpected(os_error(win_error::file_not_found));
    const nlohmann::json settings = machine->settings();
    if (fault_set(settings, "memory_status_fails")) {
        return std::unexpected(os_error(win_error::invalid_parameter));
    }
    const auto memory = settings.find("memory");
    if (memory == settings.end() || !memory->is_object()) {
        return std::unexpected(os_error(win_error::invalid_parameter));
    }
    const auto total = unsigned_member(*memory, "total_bytes");
    const auto avail = unsigned_member(*memory, "avail_bytes");
    if (!total || !avail) return std::unexpected(os_error(win_error::invalid_parameter));
    // The figures are returned as stored; total and available are not checked against each other.
    return MemoryStatus{*total, *avail};
}

bool enable_profile_privilege() {
    auto machine = sim::Machine::from_env();
    if (!machine) return false;
    // Succeeds unless there is no machine or the profile_privilege_fails fault is true.
    return !fault_set(machine->settings(), "profile_privilege_fails");
}

// Only an administrator's purge takes effect; the caller ignores the outcome.
void purge_standby_list() {
    auto machine = sim::Machine::from_env();
    // A purge by a user who is not an administrator, or with no machine, leaves standby_purges
    // unchanged.
    if (machine && machine->is_admin()) machine->bump_counter("standby_purges");
}

// The requested period is ignored; each call adds one to timer_begin, as timer_end_period does to
// timer_end.
void timer_begin_period(std::uint32_t) {
    bump("timer_begin");
}

void timer_end_period(std::uint32_t) {
    bump("timer_end");
}

}  // namespace norvik::platform
