// Starting a service the boost stopped. A service still stopping answers
// 1056 to a start, so the undo waits, bounded, until it has stopped.
#include "boost/service_revert.hpp"

#include "boost/tool_adapters.hpp"
#include "boost/tool_output_parsers.hpp"

#include <thread>

namespace norvik::boost {

namespace {

ServiceUndo kept(const Service& entry, const std::string& text) {
    return {false, entry.name + ": " + text};
}

ServiceUndo start(const Service& entry) {
    const auto started = run_sc_answer("start", entry.name);
    if (!started) return kept(entry, started.error());
    const std::uint32_t code = started->exit_code;
    if (code == 0 || code == SC_SERVICE_RUNNING) return {true, std::nullopt};
    // A service that is gone cannot be started again, now or later.
    if (code == SC_NO_SUCH_SERVICE) return {true, entry.name + ": " + one_line(started->out)};
    return kept(entry, one_line(started->out));
}

}  // namespace

ServiceUndo restore_service(const Service& entry, const BoostWaits& waits) {
    if (!entry.was_running) return {true, std::nullopt};
    for (int check = 0;; ++check) {
        const auto query = run_sc_answer("query", entry.name);
        if (!query) return kept(entry, query.error());
        const auto state = parse_service_state_word(query->out);
        if (!state) {
            if (query->exit_code == SC_NO_SUCH_SERVICE) return {true, entry.name + ": " + one_line(query->out)};
            return kept(entry, "cannot read its state: " + one_line(query->out));
        }
        if (*state == "RUNNING" || *state == "START_PENDING") return {true, std::nullopt};
        if (*state != "STOP_PENDING") return start(entry);
        if (check >= waits.service_settle_checks) return kept(entry, "still stopping");
        std::this_thread::sleep_for(waits.service_settle);
    }
}

}  // namespace norvik::boost
