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

// After a full revert: the journal's bytes are recorded as reverted, then it
// goes, or, when it cannot be deleted, is emptied or moved aside. A journal
// that stays all the same stands for no boost while the record speaks of it.
void retire_journal(const std::filesystem::path& data_dir, std::string_view bytes, RestoreWarnings& warnings) {
    const auto recorded = record_reverted(data_dir, bytes);
    const auto cleared = journal_clear(data_dir);
    if (cleared) return;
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
    const std::string stuck = failed + " nor emptied nor moved (" + moved.error() + "); everything is restored";
    if (recorded) {
        warnings.push_back(stuck + ", and the journal is marked as reverted: it is deleted once it can be");
    } else {
        warnings.push_back(stuck + ", but the next start reverts it again (" + recorded.error() + ")");
    }
}

std::string readable_count(std::size_t entries) {
    if (entries == 0) return "no entry could still be read, check the boost's changes by hand";
    if (entries == 1) return "1 entry could still be read and is reverted, check the rest by hand";
    return std::to_string(entries) + " entries could still be read and are reverted, check the rest by hand";
}

// The entries to revert of a damaged journal: those that can still be read,
// once its bytes are kept in a copy of their own. Absent when the bytes
// cannot be kept: the journal then stays as it is, unreverted.
std::optional<Entries> salvage(const std::filesystem::path& data_dir, const JournalRead& read,
                               RestoreWarnings& warnings) {
    if (!read.text) {
        warnings.push_back("journal: cannot be read (" + read.read_error +
                           "); it stays as it is and the boost stays on");
        return std::nullopt;
    }
    const auto kept = keep_damaged_journal(data_dir, *read.text);
    if (!kept) {
        warnings.push_back("journal: damaged, and no copy of it could be made (" + kept.error() +
                           "); it stays as it is and the boost stays on");
        return std::nullopt;
    }
    Entries entries = salvage_journal_text(*read.text);
    warnings.push_back("journal: damaged; its bytes are kept in " + platform::path_text(*kept) + "; " +
                       readable_count(entries.size()));
    return entries;
}

// A folder (or a link to one) in the journal's place holds no journal; it is
// moved aside so that a boost can start again.
void move_folder_aside(const std::filesystem::path& data_dir, RestoreWarnings& warnings) {
    const auto moved = move_damaged_journal_aside(data_dir);
    if (moved) {
        warnings.push_back("journal: a folder stood in its place; moved to " + platform::path_text(*moved));
        return;
    }
    warnings.push_back("journal: a folder stands in its place and could not be moved (" + moved.error() +
                       "); remove " + platform::path_text(journal_path(data_dir)) +
                       " so that a boost can start again");
}

constexpr std::string_view journal_gone =
    "journal: the restore journal was deleted while the boost was on; nothing could be undone, and the "
    "boost's changes stay in force";

// What stands at the journal's name once a folder is moved aside and a
// journal already reverted is deleted (where it can be): both stand for no
// boost.
JournalRead journal_to_revert(const std::filesystem::path& data_dir, bool journal_expected,
                              RestoreWarnings& warnings) {
    JournalRead read = journal_read(data_dir);
    if (read.folder) {
        move_folder_aside(data_dir, warnings);
        return {};
    }
    if (read.reverted) {
        (void)journal_clear(data_dir);
        return {};
    }
    if (!read.text && !read.damaged && journal_expected && !revert_recorded(data_dir)) {
        warnings.push_back(std::string(journal_gone));
    }
    return read;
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

JournalRevert revert_journal_file(const std::filesystem::path& data_dir, WithoutBoost without_boost,
                                  bool journal_expected) {
    // Held to the end of the revert: another instance's boost_on waits for
    // it, and so does its revert.
    const auto lock = journal_lock(data_dir);
    if (!lock) {
        end_session();
        return {{"journal: " + lock.error()}, RevertEnd::not_reverted};
    }
    JournalRevert revert;
    const JournalRead read = journal_to_revert(data_dir, journal_expected, revert.warnings);
    Entries entries = read.entries;
    if (read.damaged) {
        auto salvaged = salvage(data_dir, read, revert.warnings);
        if (!salvaged) {
            end_session();
            revert.end = RevertEnd::not_reverted;
            return revert;
        }
        entries = std::move(*salvaged);
    } else if (entries.empty() && without_boost == WithoutBoost::leave_as_is) {
        return revert;
    }
    RestoreOutcome outcome = restore_journal(entries, BoostWaits{});
    revert.warnings.insert(revert.warnings.end(), outcome.warnings.begin(), outcome.warnings.end());
    if (!outcome.left.empty()) {
        revert.end = RevertEnd::partly_reverted;
        if (auto written = journal_write(data_dir, outcome.left); !written) {
            // The journal on disk still holds every entry (or, when damaged,
            // its copy does); a retry repeats the undos that did happen,
            // which is harmless.
            revert.warnings.push_back("journal: " + written.error());
        }
        return revert;
    }
    if (!read.boost_stands()) {
        (void)journal_clear(data_dir);
        return revert;
    }
    retire_journal(data_dir, *read.text, revert.warnings);
    revert.end = entries.empty() ? RevertEnd::nothing_readable : RevertEnd::reverted;
    return revert;
}

}  // namespace norvik::boost
