// Starting a service the boost stopped. A service still stopping answers
// 1056 to a start, so the undo waits, bounded, until it has stopped.
#include "boost/service_revert.hpp"

#include "boost/tool_adapters.hpp"
#include "boost/tool_output_parsers.hpp"

#include <thread>

namespace norvik::boost {

namespace {

Undo kept(const Service& entry, const std::string& text) { return undo_kept(entry.name + ": " + text); }

// A service that is gone cannot be started again, now or later.
Undo gone(const Service& entry, const std::string& out) { return {true, entry.name + ": " + one_line(out)}; }

Undo start(const Service& entry) {
    const auto started = run_sc_answer("start", entry.name);
    if (!started) return kept(entry, started.error());
    const std::uint32_t code = started->exit_code;
    if (code == 0 || code == SC_SERVICE_RUNNING) return undo_done();
    if (code == SC_NO_SUCH_SERVICE) return gone(entry, started->out);
    return kept(entry, one_line(started->out));
}

}  // namespace

Undo restore_service(const Service& entry, const BoostWaits& waits) {
    if (!entry.was_running) return undo_done();
    for (int check = 0;; ++check) {
        const auto query = run_sc_answer("query", entry.name);
        if (!query) return kept(entry, query.error());
        const auto state = parse_service_state(query->out);
        if (!state) {
            if (query->exit_code == SC_NO_SUCH_SERVICE) return gone(entry, query->out);
            return kept(entry, "cannot read its state: " + one_line(query->out));
        }
        if (*state == ServiceState::running || *state == ServiceState::start_pending) return undo_done();
        if (*state != ServiceState::stop_pending) return start(entry);
        if (check >= waits.service_settle_checks) return kept(entry, "still stopping");
        std::this_thread::sleep_for(waits.service_settle);
    }
}

}  // namespace norvik::boost
