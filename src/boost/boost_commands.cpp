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
    const bool journaled = !journal_read(app_data_dir()).entries.empty();
    boost_state().with([&](BoostState& state) { state.journaled = state.session_exists() && journaled; });
    return write_applied_steps(*steps);
}

namespace {

void end_session_state(BoostState& state) {
    state.applied.reset();
    state.journaled = false;
}

// This process's boost was reverted by another instance: what the process
// itself holds for it (the janitor, the timer resolution) ends too.
void end_reverted_session(BoostState& state) {
    stop_janitor();
    release_timer();
    end_session_state(state);
}

}  // namespace

CommandResult boost_off() {
    const bool expected = boost_state().with([](const BoostState& state) { return state.journaled; });
    const JournalRevert revert = revert_journal_file(app_data_dir(), WithoutBoost::end_session, expected);
    boost_state().with([&](BoostState& state) {
        end_session_state(state);
        if (revert.warnings.empty()) state.startup_notices.clear();
    });
    Json answer = Json::array();
    for (const std::string& line : revert.warnings) answer.push_back(line);
    return answer;
}

CommandResult boost_status() {
    return boost_state().with([](BoostState& state) -> CommandResult {
        // A journal on disk is the boost, whichever instance applied it, and
        // so is a damaged one until boost_off has kept and reverted it; this
        // process's steps are shown while it is this process's boost. Its
        // journal gone with no revert on record, the boost still stands:
        // boost_off says that nothing could be undone.
        const auto data_dir = app_data_dir();
        bool active = journal_read(data_dir).boost_stands();
        if (!active && state.session_exists()) {
            if (state.journaled && !revert_recorded(data_dir)) {
                active = true;
            } else {
                end_reverted_session(state);
            }
        }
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

namespace {

// What the start-up revert did, said before its lines.
std::optional<std::string> startup_headline(RevertEnd end) {
    switch (end) {
        case RevertEnd::no_boost: return std::nullopt;
        case RevertEnd::reverted: return "the last session's boost was reverted with warnings";
        case RevertEnd::partly_reverted:
            return "the last session's boost was only partly reverted; the rest stays in its journal for the "
                   "next try";
        case RevertEnd::nothing_readable: return "nothing of the last session's boost could be reverted";
        case RevertEnd::not_reverted: return "the last session's boost could not be reverted and stays on";
    }
    return std::nullopt;
}

}  // namespace

RestoreWarnings recover_journal(const std::filesystem::path& data_dir) {
    const JournalRevert revert = revert_journal_file(data_dir, WithoutBoost::leave_as_is, false);
    std::vector<std::string> notices;
    if (!revert.warnings.empty()) {
        if (auto headline = startup_headline(revert.end)) notices.push_back(std::move(*headline));
        notices.insert(notices.end(), revert.warnings.begin(), revert.warnings.end());
    }
    boost_state().with([&](BoostState& state) { state.startup_notices = std::move(notices); });
    return revert.warnings;
}

}  // namespace norvik::boost
