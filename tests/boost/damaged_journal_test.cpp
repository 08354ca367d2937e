// A journal.json that cannot be read stands for a boost until boost_off or
// the start-up hook has kept its bytes in a copy of their own and reverted
// what can still be read of it; it is never deleted or written over.
#include "boost_machine.hpp"

#include "boost/boost_constants.hpp"

#include "../support/invoke_session.hpp"

#include <gtest/gtest.h>

namespace norvik::boost {
namespace {

using nlohmann::json;
using namespace testing_support;
namespace fs = std::filesystem;

// The journal's path inside the test machine's data folder; every test here damages, blocks or
// inspects this one file.
fs::path journal_file(const test::TestMachine& machine) { return machine.data_dir() / "journal.json"; }

// Builds the warning a revert gives after copying a damaged journal aside, so tests compare whole
// lines. The count picks the wording: 0 asks for everything to be checked by hand, 1 is singular,
// and any other count is written out, so 5 gives "5 entries could still be read and are reverted".
std::string damaged_copy_line(const fs::path& copy, std::size_t entries) {
    const std::string head = "journal: damaged; its bytes are kept in " + copy.string() + "; ";
    if (entries == 0) return head + "no entry could still be read, check the boost's changes by hand";
    if (entries == 1) return head + "1 entry could still be read and is reverted, check the rest by hand";
    return head + std::to_string(entries) + " entries could still be read and are reverted, check the rest by hand";
}

// The text of a real boost's journal, damaged by `damage`.
struct DamageCase {
    const char* case_name;
    // Takes the intact journal text by value and returns the bytes written back in its place.
    std::string (*damage)(std::string);
    std::size_t readable;    // entries the revert can still read
    bool priority_restored;  // the Ifeo entry among them
    bool rest_restored;      // the power plan and the services
};

// The journal boost_on writes here holds five entries, as the cases that keep every element whole
// show: cutting one byte drops only the closing bracket, and text after the array leaves the array
// whole, so all five still read.
const DamageCase damage_cases[] = {
    {"cut by one byte", [](std::string text) { return text.substr(0, text.size() - 1); }, 5, true, true},
    {"an invalid element in the middle",
     [](std::string text) {
         // The searched text is exactly 17 characters, so only this member changes, to a number,
         // which makes that one Ifeo element invalid while the four others stay readable.
         const std::size_t at = text.find(R"("exe":"FiveM.exe")");
         return text.replace(at, 17, R"("exe":5)");
     },
     4, false, true},
    // The JSON lexer ends its text at a NUL: read alone, this is an empty
    // journal, and the boost would count as off with its old values lost.
    {"an empty array, a NUL and the journal", [](std::string text) { return std::string("[]", 2) + '\0' + text; },
     0, false, false},
    {"text after the array", [](std::string text) { return text + "\r\nx"; }, 5, true, true},
};

// Each damage is tried on a fresh machine twice, reverted once by boost_off and once by the
// start-up hook. Each run goes through a refused boost_on while the journal is damaged, then the
// revert that copies it aside, then the state left afterwards.
TEST(DamagedJournal, StandsForTheBoostUntilItsBytesAreKeptAndWhatCanBeReadIsReverted) {
    for (const DamageCase& c : damage_cases) {
        for (const bool by_hook : {false, true}) {
            test::TestMachine machine({"--demo", "--admin"});
            set_min_cores_of(machine, balanced_guid, 40);
            const json before = boost_snapshot(machine);
            ASSERT_EQ(machine.invoke({"boost_on", "{}"}).size(), 1u);
            const json boosted = boost_snapshot(machine);
            // The damage goes into the file after boost_on, so the system really is boosted while
            // its record is broken.
            const std::string damaged = c.damage(test::read_file(journal_file(machine)));
            test::write_file(journal_file(machine), damaged);
            const std::string where = std::string(c.case_name) + (by_hook ? ", start-up hook" : ", boost_off");

            // While the journal is damaged, status still reports an active boost and boost_on is
            // refused with DAMAGED_JOURNAL; the next two checks show that the refusal neither
            // touched the damaged bytes nor changed the boosted system.
            const auto refused = machine.invoke({"boost_status", "{}", "boost_on", "{}"});
            ASSERT_EQ(refused.size(), 2u) << where;
            EXPECT_TRUE(ok_json(refused[0])["active"]) << where;
            EXPECT_EQ(refused[1], "err " + json(std::string(DAMAGED_JOURNAL)).dump()) << where;
            EXPECT_EQ(test::read_file(journal_file(machine)), damaged) << where;
            EXPECT_EQ(boost_snapshot(machine), boosted) << where;

            const fs::path copy = machine.data_dir() / "journal.damaged-1.json";
            const std::string line = damaged_copy_line(copy, c.readable);
            const auto reverted = by_hook ? machine.invoke({"--setup-hook", "boost_status", "{}"})
                                          : machine.invoke({"boost_off", "{}", "boost_status", "{}"});
            ASSERT_EQ(reverted.size(), 2u) << where;
            // The hook reports its one line as a single "warn" string, while boost_off answers
            // "ok" with an array of all its warning lines, here just one.
            EXPECT_EQ(reverted[0], by_hook ? "warn " + json(line).dump() : "ok " + json::array({line}).dump()) << where;
            EXPECT_FALSE(ok_json(reverted[1])["active"]) << where;
            // What the hook did stays in the status for the page to show,
            // said first.
            const char* headline = c.readable == 0 ? "nothing of the last session's boost could be reverted"
                                                   : "the last session's boost was reverted with warnings";
            // Only the hook stores notices: a headline chosen by whether any entry could be read,
            // then the same warning line. With 0 readable entries the headline says nothing could
            // be reverted; with 4 or 5 it says the boost was reverted with warnings.
            EXPECT_EQ(ok_json(reverted[1])["startup_notices"], by_hook ? json::array({headline, line}) : json::array())
                << where;
            // The copy holds the damaged bytes unchanged and journal.json is gone, which is why
            // status now reports the boost off.
            EXPECT_EQ(test::read_file(copy), damaged) << where;
            EXPECT_FALSE(fs::exists(journal_file(machine))) << where;

            const json after = boost_snapshot(machine);
            // A part comes back only when its entries could still be read; otherwise it keeps its
            // boosted value, as power and services do in the NUL case.
            EXPECT_EQ(after["power"], c.rest_restored ? before["power"] : boosted["power"]) << where;
            EXPECT_EQ(after["services"], c.rest_restored ? before["services"] : boosted["services"]) << where;
            // Compared as a yes/no so the check also covers the cases where the Ifeo entry was
            // unreadable and its value stays boosted.
            EXPECT_EQ(after["ifeo"] == before["ifeo"], c.priority_restored) << where;
        }
    }
}

// journal.damaged-1.json already exists, so the copy goes to the next number and the older copy
// keeps its bytes.
TEST(DamagedJournal, AnEarlierCopyIsNeverWrittenOver) {
    test::TestMachine machine({"--demo", "--admin"});
    const fs::path first = machine.data_dir() / "journal.damaged-1.json";
    test::write_file(first, "kept from before");
    // Cut inside the first element, so no entry can be read and nothing is reverted; that is why
    // no tool ran.
    test::write_file(journal_file(machine), R"([{"kind":"PowerPlan","old_guid":")");
    const auto lines = machine.invoke({"boost_off", "{}"});
    const fs::path second = machine.data_dir() / "journal.damaged-2.json";
    EXPECT_EQ(lines, std::vector<std::string>{"ok " + json::array({damaged_copy_line(second, 0)}).dump()});
    EXPECT_EQ(test::read_file(first), "kept from before");
    EXPECT_EQ(test::read_file(second), R"([{"kind":"PowerPlan","old_guid":")");
    EXPECT_EQ(machine.machine().counter("tool_runs"), 0u);
}

TEST(DamagedJournal, StaysAsItIsWhileNoCopyCanBeMade) {
    test::TestMachine machine({"--demo", "--admin"});
    // One complete PowerPlan element, then a comma and no closing bracket: one entry is readable
    // once a copy exists.
    const std::string damaged = std::string(R"([{"kind":"PowerPlan","old_guid":")") + balanced_guid + "\"},";
    test::write_file(journal_file(machine), damaged);
    // Refusing replace_file for the copy's name stops the copy from being made, and without a copy
    // the journal is neither reverted nor removed.
    set_faults(machine, {{"refuse", {{"replace_file", {"journal.damaged-1.json"}}}}});
    const std::string stays = "journal: damaged, and no copy of it could be made (Access is denied. (os error 5)); "
                              "it stays as it is and the boost stays on";
    const auto lines = machine.invoke({"boost_off", "{}", "boost_status", "{}"});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "ok " + json::array({stays}).dump());
    EXPECT_TRUE(ok_json(lines[1])["active"]);
    EXPECT_EQ(test::read_file(journal_file(machine)), damaged);
    EXPECT_EQ(machine.machine().counter("tool_runs"), 1u);  // boost_status's tasklist

    // The start-up notices say that nothing was reverted, and stay until a
    // revert ends without a line.
    test::InvokeSession started(machine, {"--setup-hook"});
    EXPECT_EQ(started.answer(), "warn " + json(stays).dump());
    const json notices = ok_json(started.ask("boost_status {}"))["startup_notices"];
    EXPECT_EQ(notices, json::array({"the last session's boost could not be reverted and stays on", stays}));
    // With the fault gone, boost_off can copy the journal and revert its one PowerPlan entry,
    // which runs powercfg to set the balanced plan again.
    set_faults(machine, json::object());
    EXPECT_EQ(started.ask("boost_off {}"),
              "ok " + json::array({damaged_copy_line(machine.data_dir() / "journal.damaged-1.json", 1)}).dump());
    EXPECT_EQ(tool_runs(machine).back(), std::string("powercfg /setactive ") + balanced_guid);
    // That revert still ended with a line, so the notices stay; the next boost_off finds no
    // journal and answers an empty array, and only then are they cleared.
    EXPECT_EQ(ok_json(started.ask("boost_status {}"))["startup_notices"], notices);
    EXPECT_EQ(started.ask("boost_off {}"), "ok []");
    EXPECT_EQ(ok_json(started.ask("boost_status {}"))["startup_notices"], json::array());
}

// A journal that cannot be deleted after a full revert no longer stands for
// a boost: it is emptied, or else moved aside.
TEST(UndeletableJournal, IsEmptiedOrMovedAsideSoTheBoostEnds) {
    // Both cases refuse deleting journal.json after boost_on; the second also refuses replace_file
    // on it, so emptying fails as well and the journal is renamed to journal.retired-1.json.
    const std::string denied = "journal: could not be deleted (Access is denied. (os error 5))";
    const struct {
        const char* case_name;
        json refused;
        std::string line;
        bool emptied;
    } cases[] = {
        {"emptied", {{"remove_file", {"journal.json"}}}, denied + "; emptied instead", true},
        {"moved aside", {{"remove_file", {"journal.json"}}, {"replace_file", {"journal.json"}}},
         denied + "; moved to ", false},
    };
    for (const auto& c : cases) {
        test::TestMachine machine({"--demo", "--admin"});
        const json before = boost_snapshot(machine);
        ASSERT_EQ(machine.invoke({"boost_on", "{}"}).size(), 1u);
        set_faults(machine, {{"refuse", c.refused}});
        const auto lines = machine.invoke({"boost_off", "{}", "boost_status", "{}"});
        ASSERT_EQ(lines.size(), 2u) << c.case_name;
        const json warnings = ok_json(lines[0]);
        ASSERT_EQ(warnings.size(), 1u) << c.case_name << lines[0];
        const fs::path retired = machine.data_dir() / "journal.retired-1.json";
        EXPECT_EQ(warnings[0], c.emptied ? c.line : c.line + retired.string()) << c.case_name;
        EXPECT_FALSE(ok_json(lines[1])["active"]) << c.case_name;
        // Either way every changed value is back to the snapshot taken before boost_on.
        EXPECT_EQ(boost_snapshot(machine), before) << c.case_name;
        if (c.emptied) {
            // An emptied journal reads as "[]", which holds no entries and so stands for no boost.
            EXPECT_EQ(test::read_file(journal_file(machine)), "[]") << c.case_name;
        } else {
            EXPECT_FALSE(fs::exists(journal_file(machine))) << c.case_name;
            EXPECT_TRUE(fs::exists(retired)) << c.case_name;
        }

        EXPECT_EQ(machine.invoke({"boost_off", "{}"}), std::vector<std::string>{"ok []"}) << c.case_name;

        // A plan the user picks now is not switched back by the next start,
        // and a new boost applies.
        machine.machine().update("power.json", [](json& power) { power["active"] = high_perf_guid; });
        const std::uint64_t runs = machine.machine().counter("tool_runs");
        const auto later = machine.invoke({"--setup-hook", "boost_on", "{}"});
        ASSERT_EQ(later.size(), 1u) << c.case_name;
        EXPECT_TRUE(later[0].starts_with("ok [{")) << later[0];
        // The first tool run after the mark is a query of the active scheme rather than a powercfg
        // /setactive, so the start-up hook switched nothing back before boost_on read the user's
        // plan.
        EXPECT_EQ(tool_runs(machine).at(runs), "powercfg /getactivescheme") << c.case_name;
    }
}

// A journal that can be neither deleted, emptied nor moved (immutable, or
// held open by another program) is recorded as reverted: it stands for no
// boost, and a plan the user picks later is not switched back.
TEST(UndeletableJournal, ThatCannotBeEmptiedNorMovedEitherIsNotRevertedTwice) {
    test::TestMachine machine({"--demo", "--admin"});
    const json before = boost_snapshot(machine);
    ASSERT_EQ(machine.invoke({"boost_on", "{}"}).size(), 1u);
    // Deleting, replacing and renaming journal.json are all refused, so the file can be neither
    // deleted, emptied nor moved.
    const json immutable = {{"refuse", {{"remove_file", {"journal.json"}}, {"replace_file", {"journal.json"}},
                                        {"rename_path", {"journal.json"}}}}};
    set_faults(machine, immutable);
    const std::string journal = test::read_file(journal_file(machine));
    const std::string denied = "Access is denied. (os error 5)";
    const auto lines = machine.invoke({"boost_off", "{}", "boost_status", "{}"});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "ok " + json::array({"journal: could not be deleted (" + denied + ") nor emptied nor moved (" +
                                             denied + "); everything is restored, and the journal is marked as "
                                                      "reverted: it is deleted once it can be"})
                                    .dump());
    EXPECT_FALSE(ok_json(lines[1])["active"]);
    EXPECT_EQ(boost_snapshot(machine), before);
    // The mark is not kept in journal.json: its bytes stay exactly as boost_on wrote them.
    EXPECT_EQ(test::read_file(journal_file(machine)), journal);

    machine.machine().update("power.json", [](json& power) { power["active"] = high_perf_guid; });
    const std::size_t runs = tool_runs(machine).size();
    // The hook prints nothing, status reports no boost, and boost_off has nothing to revert,
    // though the same file is still in place.
    const auto started = machine.invoke({"--setup-hook", "boost_status", "{}", "boost_off", "{}"});
    ASSERT_EQ(started.size(), 2u);
    EXPECT_FALSE(ok_json(started[0])["active"]) << started[0];
    EXPECT_EQ(started[1], "ok []");
    for (std::size_t i = runs; i < tool_runs(machine).size(); ++i) {
        EXPECT_FALSE(tool_runs(machine)[i].starts_with("powercfg")) << tool_runs(machine)[i];
    }
    EXPECT_EQ(power_state(machine)["active"], high_perf_guid);

    // Once it can be, the next start deletes it, and a boost starts from the
    // plan the user picked.
    set_faults(machine, json::object());
    EXPECT_EQ(machine.invoke({"--setup-hook"}), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(journal_file(machine)));
    const auto boosted = machine.invoke({"boost_on", "{}"});
    ASSERT_EQ(boosted.size(), 1u);
    EXPECT_TRUE(ok_json(boosted[0])[0]["ok"]) << boosted[0];
    // The new journal records the user's plan as the old one, so a later revert goes back to it.
    EXPECT_EQ(journal_json(machine)[0], (json{{"kind", "PowerPlan"}, {"old_guid", high_perf_guid}}));
}

// A folder (or a link to one) in the journal's place is moved aside, by
// boost_off or the next start, so that a boost can start again; when it
// cannot be moved, the line says what to remove.
TEST(FolderJournal, IsMovedAsideSoThatABoostCanStartAgain) {
    // A real folder or a symlink to one sits in the journal's place, and each is moved aside by
    // boost_off or by the start-up hook.
    for (const bool link : {false, true}) {
        for (const bool by_hook : {false, true}) {
            const std::string where = std::string(link ? "a link to a folder" : "a folder") +
                                      (by_hook ? ", start-up hook" : ", boost_off");
            test::TestMachine machine({"--demo", "--admin"});
            if (link) {
                fs::create_directories(machine.root() / "elsewhere");
                fs::create_directories(machine.data_dir());
                // The data folder is made first because the symlink is created inside it; the
                // plain folder gets it from create_directories.
                fs::create_directory_symlink(machine.root() / "elsewhere", journal_file(machine));
            } else {
                fs::create_directories(journal_file(machine));
            }
            // A folder in the journal's place counts as a damaged journal: the boost reports
            // active and boost_on is refused.
            const auto refused = machine.invoke({"boost_status", "{}", "boost_on", "{}"});
            ASSERT_EQ(refused.size(), 2u) << where;
            EXPECT_TRUE(ok_json(refused[0])["active"]) << where;
            EXPECT_EQ(refused[1], "err " + json(std::string(DAMAGED_JOURNAL)).dump()) << where;

            const fs::path aside = machine.data_dir() / "journal.damaged-1.json";
            const std::string line = "journal: a folder stood in its place; moved to " + aside.string();
            const auto moved = by_hook ? machine.invoke({"--setup-hook", "boost_on", "{}"})
                                       : machine.invoke({"boost_off", "{}", "boost_on", "{}"});
            ASSERT_EQ(moved.size(), 2u) << where;
            EXPECT_EQ(moved[0], by_hook ? "warn " + json(line).dump() : "ok " + json::array({line}).dump()) << where;
            EXPECT_TRUE(moved[1].starts_with("ok [{")) << where << moved[1];
            // For the link case, the link itself is moved, not the folder it points to.
            EXPECT_EQ(link ? fs::is_symlink(aside) : fs::is_directory(aside), true) << where;
        }
    }

    test::TestMachine machine({"--demo", "--admin"});
    fs::create_directories(journal_file(machine));
    // Refusing the rename leaves the folder in place, and the line names the full path to remove.
    set_faults(machine, {{"refuse", {{"rename_path", {"journal.json"}}}}});
    EXPECT_EQ(machine.invoke({"boost_off", "{}"}),
              std::vector<std::string>{"ok " + json::array({"journal: a folder stands in its place and could not be "
                                                            "moved (Access is denied. (os error 5)); remove " +
                                                            journal_file(machine).string() +
                                                            " so that a boost can start again"})
                                                   .dump()});
    EXPECT_TRUE(fs::is_directory(journal_file(machine)));
}

}  // namespace
}  // namespace norvik::boost
