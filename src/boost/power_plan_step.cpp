#include "boost/power_plan_step.hpp"

#include "boost/boost_constants.hpp"
#include "boost/tool_adapters.hpp"
#include "boost/tool_output_parsers.hpp"

namespace norvik::boost {

namespace {

constexpr std::string_view id = "power_plan";
constexpr std::string_view label = "High Performance power plan";

}  // namespace

AppliedStep apply_power_plan_step(JournalList& journal) {
    // A read: what it prints decides, whatever its exit code.
    const auto active = run_powercfg_answer({"/getactivescheme"});
    if (!active) return step_failed(id, label, active.error());
    const auto guid = parse_scheme_guid(active->out);
    if (!guid) return step_failed(id, label, "could not read active power scheme");

    // The entry stays in the list even when the write fails: later writes
    // of this apply carry it.
    journal.entries.push_back(PowerPlan{*guid});
    if (auto error = journal.write()) return step_failed(id, label, *error);

    // Refused (a PC without the High performance scheme): the step fails
    // with the tool's text, and the entry stays; its undo is safe to repeat.
    const auto switched = run_powercfg({"/setactive", std::string(HIGH_PERF_SCHEME_GUID)});
    if (!switched) return step_failed(id, label, switched.error());
    return step_ok(id, label, "");
}

}  // namespace norvik::boost
