#include "boost/service_step.hpp"

#include "boost/boost_constants.hpp"
#include "boost/tool_adapters.hpp"
#include "boost/tool_output_parsers.hpp"

#include <thread>

namespace norvik::boost {

namespace {

bool is_stopping(std::optional<ServiceState> state) {
    return state == ServiceState::stopped || state == ServiceState::stop_pending ||
           state == ServiceState::start_pending;
}

}  // namespace

AppliedStep apply_service_step(JournalList& journal, std::string_view name,
                               std::chrono::milliseconds stop_wait) {
    const std::string id = "svc_" + std::string(name);
    const std::string failed_label = "Pause " + std::string(name);

    // A service that does not exist is not running; any other refusal of the
    // query leaves its state unknown.
    const auto before = run_sc_answer("query", name);
    if (!before) return step_failed(id, failed_label, before.error());
    if (before->exit_code != 0 && before->exit_code != SC_NO_SUCH_SERVICE) {
        return step_failed(id, failed_label, sc_refusal_text(*before));
    }
    if (parse_service_state(before->out) != ServiceState::running) {
        return step_ok(id, std::string(name) + " already stopped", "");
    }

    JournalCutBack cut_back(journal);
    journal.entries.push_back(Service{std::string(name), true});
    if (auto error = journal.write()) return step_failed(id, failed_label, *error);
    // Once the stop has been asked for, the entry stays unless the service is
    // seen running afterwards; its undo is safe to repeat.
    cut_back.keep();

    const auto stopped = run_sc_answer("stop", name);
    if (!stopped) return step_failed(id, failed_label, stopped.error());
    const bool refused = stopped->exit_code != 0;
    if (!refused) std::this_thread::sleep_for(stop_wait);
    const auto after = run_sc("query", name);
    const auto state = after ? parse_service_state(*after) : std::nullopt;
    if (state == ServiceState::running) {
        const std::string why = refused ? sc_refusal_text(*stopped) : "still running after it was asked to stop";
        return step_failed(id, failed_label, cut_back.cut_back_and_write(why));
    }
    if (refused) return step_failed(id, failed_label, sc_refusal_text(*stopped));
    if (!after) return step_failed(id, failed_label, after.error());
    if (!is_stopping(state)) return step_failed(id, failed_label, "state unknown after the stop");
    return step_ok(id, "Paused " + std::string(name), "");
}

}  // namespace norvik::boost
