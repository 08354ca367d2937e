#include "boost/service_step.hpp"

#include "boost/boost_constants.hpp"
#include "boost/tool_adapters.hpp"
#include "boost/tool_output_parsers.hpp"

#include <thread>

namespace norvik::boost {

AppliedStep apply_service_step(JournalList& journal, std::string_view name,
                               std::chrono::milliseconds stop_wait) {
    const std::string id = "svc_" + std::string(name);
    const std::string failed_label = "Pause " + std::string(name);

    const auto before = run_sc("query", name);
    if (!before) return step_failed(id, failed_label, before.error());
    if (parse_service_state(*before) != "RUNNING") {
        return step_ok(id, std::string(name) + " already stopped", "");
    }

    JournalCutBack cut_back(journal);
    journal.entries.push_back(Service{std::string(name), true});
    if (auto error = journal.write()) return step_failed(id, failed_label, *error);
    // Once the stop has been asked for, the entry stays unless the service is
    // seen running afterwards; its undo is safe to repeat.
    cut_back.keep();

    const auto stopped = run_sc("stop", name);
    if (!stopped) return step_failed(id, failed_label, stopped.error());
    std::this_thread::sleep_for(stop_wait);
    const auto after = run_sc("query", name);
    if (!after) return step_failed(id, failed_label, after.error());
    const auto state = parse_service_state(*after);
    if (state == "RUNNING") {
        return step_failed(id, failed_label, cut_back.cut_back_and_write(std::string(ADMIN_REQUIRED)));
    }
    if (state != "STOPPED" && state != "PENDING") return step_failed(id, failed_label, std::string(ADMIN_REQUIRED));
    return step_ok(id, "Paused " + std::string(name), "");
}

}  // namespace norvik::boost
