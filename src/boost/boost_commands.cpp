#include "boost/boost_commands.hpp"

#include "boost/boost_apply.hpp"
#include "boost/boost_revert.hpp"
#include "boost/boost_state.hpp"
#include "boost/journal.hpp"
#include "boost/standby_janitor.hpp"
#include "boost/timer_request.hpp"
#include "common/data_dir.hpp"
#include "common/fivem_detect.hpp"
#include "common/session_store.hpp"

namespace norvik::boost {

CommandResult boost_on() {
    auto steps = apply_boost();
    if (!steps) return command_failed(steps.error());
    return write_applied_steps(*steps);
}

CommandResult boost_off() {
    const RestoreWarnings warnings = revert_journal_file(app_data_dir(), false);
    boost_state().with([](BoostState& state) { state.applied.reset(); });
    Json answer = Json::array();
    for (const std::string& line : warnings) answer.push_back(line);
    return answer;
}

namespace {

// This process's boost was reverted by another instance: what the process
// itself holds for it (the janitor, the timer resolution) ends too.
void end_reverted_session(BoostState& state) {
    stop_janitor();
    release_timer();
    state.applied.reset();
}

}  // namespace

CommandResult boost_status() {
    return boost_state().with([](BoostState& state) -> CommandResult {
        // A journal on disk is the boost, whichever instance applied it, and
        // so is a damaged one until boost_off has kept and reverted it; this
        // process's steps are shown while it is this process's boost.
        const bool active = journal_read(app_data_dir()).boost_stands();
        if (!active && state.session_exists()) end_reverted_session(state);
        const bool own = active && state.session_exists();
        const std::vector<AppliedStep> applied = own ? *state.applied : std::vector<AppliedStep>{};
        const std::uint64_t started = own ? state.started_secs : 0;
        const bool fivem_running = is_fivem_running();
        const bool auto_boost = session_get("auto_boost") == "1";
        const std::uint64_t session_secs =
            own ? elapsed_secs(unix_secs(std::chrono::system_clock::now()), started) : 0;
        return Json{{"active", active},
                    {"applied", write_applied_steps(applied)},
                    {"fivem_running", fivem_running},
                    {"auto_boost", auto_boost},
                    {"session_secs", session_secs},
                    {"windows", true},
                    {"startup_notices", state.startup_notices}};
    });
}

CommandResult set_auto_boost(bool on) {
    if (auto stored = session_set("auto_boost", on ? "1" : "0"); !stored) return command_failed(stored.error());
    return Json(nullptr);
}

RestoreWarnings recover_journal(const std::filesystem::path& data_dir) {
    RestoreWarnings warnings = revert_journal_file(data_dir, true);
    boost_state().with([&](BoostState& state) { state.startup_notices = warnings; });
    return warnings;
}

}  // namespace norvik::boost
