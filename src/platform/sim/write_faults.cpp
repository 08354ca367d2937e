/*
 * Reads the simulated machine's fault settings each time a write is about to happen and, once the
 * shared "writes" counter equals kill_at_write, kills the process either in the constructor or in
 * the destructor. The write between the two therefore either never happens or has fully happened.
 */
#include "platform/sim/write_faults.hpp"

#include "platform/sim/machine.hpp"

#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace norvik::platform::sim_detail {

namespace {

// SIGKILL cannot be caught, and pause keeps this thread from going on to the write while the
// signal is delivered.
void die_now() {
    ::kill(::getpid(), SIGKILL);
    ::pause();
}

}  // namespace

CountedWrite::CountedWrite() {
    auto machine = sim::Machine::from_env();
    if (!machine) return;
    const nlohmann::json settings = machine->settings();
    const auto faults = settings.find("faults");
    if (faults == settings.end() || !faults->is_object()) return;
    const auto at = faults->find("kill_at_write");
    if (at == faults->end() || !at->is_number_unsigned()) return;
    if (machine->bump_counter("writes") != at->get<std::uint64_t>()) return;
    const auto when = faults->find("kill_when");
    const bool after = when != faults->end() && when->is_string() && when->get<std::string>() == "after";
    if (!after) die_now();
    kill_after_ = true;
}

CountedWrite::~CountedWrite() {
    if (kill_after_) die_now();
}

}  // namespace norvik::platform::sim_detail
