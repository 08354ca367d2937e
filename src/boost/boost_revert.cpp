#include "boost/boost_revert.hpp"

#include "boost/journal.hpp"
#include "boost/journal_reader.hpp"
#include "boost/power_undo.hpp"
#include "boost/priority_revert.hpp"
#include "boost/service_revert.hpp"
#include "boost/standby_janitor.hpp"
#include "boost/timer_request.hpp"

namespace norvik::boost {

namespace {

struct UndoOther {
    const BoostWaits& waits;

    Undo operator()(const Ifeo&) const { return undo_done(); }
    Undo operator()(const PowerPlan& e) const { return undo_power_plan(e); }
    Undo operator()(const CoreParking& e) const { return undo_core_parking(e); }

    Undo operator()(const Service& e) const { return restore_service(e, waits); }
};

void end_session() {
    stop_janitor();
    release_timer();
}

// After a full revert: the journal goes, or, when it cannot be deleted, is
// emptied or moved aside, so that it no longer stands for a boost. One that
// held no entries already stands for none.
void retire_journal(const std::filesystem::path& data_dir, bool held_entries, RestoreWarnings& warnings) {
    const auto cleared = journal_clear(data_dir);
    if (cleared || !held_entries) return;
    const std::string failed = "journal: could not be deleted (" + cleared.error() + ")";
    if (journal_write(data_dir, {})) {
        warnings.push_back(failed + "; emptied instead");
        return;
    }
    const auto moved = move_journal_aside(data_dir);
    if (moved) {
        warnings.push_back(failed + "; moved to " + platform::path_text(*moved));
        return;
    }
    warnings.push_back(failed + " nor emptied nor moved (" + moved.error() +
                       "); everything is restored, but the next start reverts it again");
}

// The entries to revert of a damaged journal: those that can still be read,
// once its bytes are kept in a copy of their own. Absent when the bytes
// cannot be kept: the journal then stays as it is, unreverted.
std::optional<Entries> salvage(const std::filesystem::path& data_dir, const JournalRead& read,
                               RestoreWarnings& warnings) {
    if (!read.damaged_text) {
        warnings.push_back("journal: cannot be read (" + read.read_error +
                           "); it stays as it is and the boost stays on");
        return std::nullopt;
    }
    const auto kept = keep_damaged_journal(data_dir, *read.damaged_text);
    if (!kept) {
        warnings.push_back("journal: damaged, and no copy of it could be made (" + kept.error() +
                           "); it stays as it is and the boost stays on");
        return std::nullopt;
    }
    Entries entries = salvage_journal_text(*read.damaged_text);
    warnings.push_back("journal: damaged; its bytes are kept in " + platform::path_text(*kept) + "; " +
                       std::to_string(entries.size()) +
                       " entries could still be read and are reverted, check the rest by hand");
    return entries;
}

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
    end_session();
    return outcome;
}

RestoreWarnings revert_journal_file(const std::filesystem::path& data_dir, bool keep_empty) {
    const auto lock = journal_lock(data_dir);
    if (!lock) {
        end_session();
        return {"journal: " + lock.error()};
    }
    const JournalRead read = journal_read(data_dir);
    RestoreWarnings warnings;
    Entries entries = read.entries;
    if (read.damaged) {
        auto salvaged = salvage(data_dir, read, warnings);
        if (!salvaged) {
            end_session();
            return warnings;
        }
        entries = std::move(*salvaged);
    } else if (entries.empty() && keep_empty) {
        return {};
    }
    RestoreOutcome outcome = restore_journal(entries, BoostWaits{});
    warnings.insert(warnings.end(), outcome.warnings.begin(), outcome.warnings.end());
    if (outcome.left.empty()) {
        retire_journal(data_dir, read.boost_stands(), warnings);
    } else if (auto written = journal_write(data_dir, outcome.left); !written) {
        // The journal on disk still holds every entry (or, when damaged, its
        // copy does); a retry repeats the undos that did happen, which is
        // harmless.
        warnings.push_back("journal: " + written.error());
    }
    return warnings;
}

}  // namespace norvik::boost
