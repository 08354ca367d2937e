#include "boost/boost_apply.hpp"

#include "base/failure.hpp"
#include "boost/boost_constants.hpp"
#include "boost/boost_state.hpp"
#include "boost/boost_waits.hpp"
#include "boost/core_parking_step.hpp"
#include "boost/journal.hpp"
#include "boost/power_plan_step.hpp"
#include "boost/priority_step.hpp"
#include "boost/service_step.hpp"
#include "boost/standby_janitor.hpp"
#include "boost/timer_request.hpp"
#include "common/data_dir.hpp"

namespace norvik::boost {

namespace {

AppliedStep timer_step() {
    raise_timer();
    return step_ok("timer", "1 ms timer resolution", "");
}

AppliedStep janitor_step(const BoostWaits& waits) {
    constexpr std::string_view id = "standby";
    constexpr std::string_view label = "Standby memory janitor";
    if (auto started = start_janitor(waits); !started) return step_failed(id, label, started.error());
    return step_ok(id, label, "clears cache when RAM tightens");
}

// The apply, with the state's lock held.
std::expected<std::vector<AppliedStep>, std::string> apply_locked(BoostState& state) {
    const auto data_dir = app_data_dir();
    // Held to the end of the apply: another instance's boost_on, boost_off
    // or start-up revert waits for it.
    const auto journal_held = journal_lock(data_dir);
    if (!journal_held) return failure_of(journal_held);
    // A journal on disk is the boost, whichever instance applied it. A
    // damaged one is never written over: boost_off keeps its bytes first.
    const JournalRead read = journal_read(data_dir);
    if (read.damaged) return std::unexpected(std::string(DAMAGED_JOURNAL));
    if (!read.entries.empty()) return std::unexpected(std::string("Boost already active"));

    JournalList journal{data_dir, {}};
    const BoostWaits waits;
    std::vector<AppliedStep> steps;
    steps.push_back(apply_power_plan_step(journal));
    steps.push_back(apply_priority_step(journal));
    for (std::string_view service : BOOST_SERVICES) {
        steps.push_back(apply_service_step(journal, service, waits.service_stop));
    }
    steps.push_back(apply_core_parking_step(journal));
    steps.push_back(timer_step());
    steps.push_back(janitor_step(waits));

    state.applied = steps;
    state.started_secs = unix_secs(std::chrono::system_clock::now());
    return steps;
}

}  // namespace

std::expected<std::vector<AppliedStep>, std::string> apply_boost() {
    return boost_state().with(apply_locked);
}

}  // namespace norvik::boost
