#include "boost/boost_revert.hpp"

#include "boost/boost_constants.hpp"
#include "boost/journal.hpp"
#include "boost/priority_revert.hpp"
#include "boost/service_revert.hpp"
#include "boost/standby_janitor.hpp"
#include "boost/timer_request.hpp"
#include "boost/tool_adapters.hpp"
#include "boost/tool_output_parsers.hpp"

namespace norvik::boost {

namespace {

// The outcome of one undo: done or kept for a retry, with an optional line.
struct Undo {
    bool done = false;
    std::optional<std::string> line;
};

Undo kept(std::string line) { return {false, std::move(line)}; }

// A tool that ran and refused gives a line; retrying cannot change its
// answer (a scheme that is gone), so the entry is done all the same.
Undo powercfg_undo(const char* prefix, const std::vector<std::string>& args) {
    const auto run = run_powercfg_answer(args);
    if (!run) return kept(prefix + run.error());
    if (run->exit_code != 0) return {true, prefix + one_line(run->out)};
    return {true, std::nullopt};
}

struct UndoOther {
    const BoostWaits& waits;

    Undo operator()(const Ifeo&) const { return {true, std::nullopt}; }

    Undo operator()(const PowerPlan& e) const { return powercfg_undo("power plan: ", {"/setactive", e.old_guid}); }

    Undo operator()(const Service& e) const {
        const ServiceUndo undo = restore_service(e, waits);
        return {undo.done, undo.line};
    }

    Undo operator()(const CoreParking& e) const {
        constexpr const char* prefix = "core parking: ";
        std::optional<std::string> line;
        if (e.old_min_percent) {
            const std::string scheme = e.scheme.empty() ? std::string(SCHEME_CURRENT) : e.scheme;
            const Undo set = powercfg_undo(prefix, {"-setacvalueindex", scheme, std::string(PROCESSOR_SUBGROUP_GUID),
                                                    std::string(MIN_CORES_SETTING_GUID),
                                                    std::to_string(*e.old_min_percent)});
            if (!set.done) return set;
            line = set.line;
            if (!line) {
                const Undo applied = powercfg_undo(prefix, {"-setactive", std::string(SCHEME_CURRENT)});
                if (!applied.done) return applied;
            }
        }
        if (e.was_hidden.value_or(false)) {
            const Undo hide = powercfg_undo(prefix, {"-attributes", std::string(PROCESSOR_SUBGROUP_GUID),
                                                     std::string(MIN_CORES_SETTING_GUID), "+ATTRIB_HIDE"});
            if (!hide.done) return hide;
            if (!line) line = hide.line;
        }
        return {true, line};
    }
};

}  // namespace

RestoreOutcome restore_journal(const Entries& entries, const BoostWaits& waits) {
    RestoreOutcome outcome;
    std::vector<bool> done(entries.size(), false);
    restore_priorities(entries, done, outcome.warnings);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (std::holds_alternative<Ifeo>(entries[i])) continue;
        const Undo undo = std::visit(UndoOther{waits}, entries[i]);
        if (undo.line) outcome.warnings.push_back(*undo.line);
        done[i] = undo.done;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!done[i]) outcome.left.push_back(entries[i]);
    }
    stop_janitor();
    release_timer();
    return outcome;
}

RestoreWarnings revert_journal_file(const std::filesystem::path& data_dir, bool keep_unreadable) {
    const auto lock = journal_lock(data_dir);
    if (!lock) {
        stop_janitor();
        release_timer();
        return {"journal: " + lock.error()};
    }
    const Entries entries = journal_load(data_dir);
    if (entries.empty() && keep_unreadable) return {};
    RestoreOutcome outcome = restore_journal(entries, boost_waits());
    if (outcome.left.empty()) {
        journal_clear(data_dir);
    } else if (auto written = journal_write(data_dir, outcome.left); !written) {
        // The journal on disk still holds every entry; a retry repeats the
        // undos that did happen, which is harmless.
        outcome.warnings.push_back("journal: " + written.error());
    }
    return outcome.warnings;
}

}  // namespace norvik::boost
