// boost_off through norvik-invoke: the revert of boosts and of hand-written journals.
#include "boost_machine.hpp"

#include "boost/journal_reader.hpp"

#include "../support/eventually.hpp"
#include "../support/invoke_session.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

namespace norvik::boost {
namespace {

using nlohmann::json;
using namespace testing_support;
namespace fs = std::filesystem;

// The text a warning carries when a tool it needs to run cannot be found.
const std::string not_found = "The system cannot find the file specified. (os error 2)";
// Ends the warnings of undos that stay in the journal to be tried again at the next start.
const std::string kept_not_found = ", kept for the next try: " + not_found;

// Puts a hand-written journal where boost_off and the start-up hook read it.
void write_journal(const test::TestMachine& machine, const std::string& text) {
    test::write_file(machine.data_dir() / "journal.json", text);
}

// The key below Image File Execution Options, or null.
json ifeo_key_of(const test::TestMachine& machine, const std::string& exe) {
    // Looks only one level below Image File Execution Options; a missing tree or a missing
    // executable key both give null.
    const json tree = ifeo_tree(machine);
    for (const json& key : tree["keys"]) {
        if (key["name"] == exe) return key;
    }
    return nullptr;
}

std::string fivem_app_dir(const test::TestMachine& machine) {
    // The app folder under the LOCALAPPDATA value set in the machine's settings.
    return machine.machine().settings()["env"]["LOCALAPPDATA"].get<std::string>() + "/FiveM/FiveM.app";
}

TEST(BoostOff, RestoresWhatTheBoostChanged) {
    test::TestMachine machine({"--demo", "--admin"});
    // An executable in the game folder, which the boost finds and also gives a priority value.
    test::write_file(fs::path(fivem_app_dir(machine)) / "game" / "FiveM_b3095_GTAProcess.exe", "MZ");
    set_priority_value(machine, "FiveM.exe", "REG_DWORD", "2");
    // A Debugger value beside PerfOptions, which the revert must leave in place along with the key
    // that holds it.
    machine.winsim({"reg", "set", std::string(ifeo_key) + "\\FiveM.exe", "Debugger", "REG_SZ", "x"});
    // Different minimums for the two plans, so both the plan switch and the core-parking change
    // show up in the snapshot.
    set_min_cores_of(machine, balanced_guid, 40);
    set_min_cores_of(machine, high_perf_guid, 70);
    const json before = boost_snapshot(machine);
    ASSERT_EQ(before["power"]["min_cores_ac"][high_perf_guid], 70);
    ASSERT_TRUE(before["power"]["min_cores_hidden"]);

    // Boost, revert and status in one invocation, which prints one answer line per command.
    const auto lines = machine.invoke({"boost_on", "{}", "boost_off", "{}", "boost_status", "{}"});
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(ok_json(lines[0])[1]["detail"], "applies when FiveM starts");
    // An empty array means the revert had no warnings.
    EXPECT_EQ(lines[1], "ok []");
    EXPECT_FALSE(ok_json(lines[2])["active"]);
    EXPECT_EQ(boost_snapshot(machine), before);
    EXPECT_FALSE(fs::exists(machine.data_dir() / "journal.json"));
    // Exactly one timer begin and one timer end across the boost and its revert.
    EXPECT_EQ(machine.machine().counter("timer_begin"), 1u);
    EXPECT_EQ(machine.machine().counter("timer_end"), 1u);
}

TEST(BoostOff, KeepsTheUndosWhoseToolsAreGoneForTheNextStart) {
    test::TestMachine machine({"--demo", "--admin"});
    const json before = boost_snapshot(machine);
    ASSERT_EQ(machine.invoke({"boost_on", "{}"}).size(), 1u);
    // Moving both tools out of system32 makes every undo that needs a tool fail, while the
    // priority undo, a registry write, still runs.
    const fs::path saved = machine.root() / "saved";
    fs::create_directories(saved);
    for (const char* tool : {"powercfg.exe", "sc.exe"}) {
        fs::rename(machine.machine().system32() / tool, saved / tool);
    }
    // Warnings come in journal order: the power plan, the two services, then both parts of the
    // core-parking undo, each saying it was kept.
    EXPECT_EQ(machine.invoke({"boost_off", "{}", "boost_status", "{}"}).at(0),
              "ok " + json::array({"power plan: not yet back to Balanced (" + std::string(balanced_guid) + ")" + kept_not_found,
                                   "wuauserv: " + not_found, "BITS: " + not_found,
                                   "core parking: minimum of 100 % not yet restored" + kept_not_found +
                                       "; setting not yet hidden again" + kept_not_found})
                          .dump());
    // The priority undo needs no tool and happened; the rest stays journaled
    // and the boost still counts as on.
    EXPECT_TRUE(ifeo_key_of(machine, "FiveM.exe").is_null());
    const json left = journal_json(machine);
    // The two priority entries are gone; the four undos that need a tool remain, in their original
    // order.
    ASSERT_EQ(left.size(), 4u) << left;
    for (std::size_t i = 0; i < left.size(); ++i) {
        EXPECT_EQ(left[i]["kind"], (std::vector<const char*>{"PowerPlan", "Service", "Service", "CoreParking"})[i]);
    }
    // While undos remain in the journal the boost still reads as active, and a new boost is
    // refused.
    EXPECT_TRUE(ok_json(machine.invoke({"boost_status", "{}"}).at(0))["active"]);
    EXPECT_EQ(machine.invoke({"boost_on", "{}"}), std::vector<std::string>{"err \"Boost already active\""});

    for (const char* tool : {"powercfg.exe", "sc.exe"}) {
        fs::rename(saved / tool, machine.machine().system32() / tool);
    }
    // With the tools back, the start-up hook prints nothing and finishes the revert, deleting the
    // journal.
    EXPECT_EQ(machine.invoke({"--setup-hook"}), std::vector<std::string>{});
    EXPECT_EQ(boost_snapshot(machine), before);
    EXPECT_FALSE(fs::exists(machine.data_dir() / "journal.json"));
}

TEST(BoostOff, WithoutAdministratorRightsKeepsWhatIsLeftUntilAStartAsAdministrator) {
    test::TestMachine machine({"--demo", "--admin"});
    const json before = boost_snapshot(machine);
    ASSERT_EQ(machine.invoke({"boost_on", "{}"}).size(), 1u);
    // Administrator rights are dropped only after the boost has been applied with them.
    machine.winsim({"set", "admin", "false"});
    const auto lines = machine.invoke({"boost_off", "{}"});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(ok_json(lines[0]),
              json::array({"priority: administrator rights required",
                           "wuauserv: [SC] OpenService FAILED 5: Access is denied.",
                           "BITS: [SC] OpenService FAILED 5: Access is denied."}));
    // The power plan and the core parking need no administrator and are back.
    EXPECT_EQ(boost_snapshot(machine)["power"], before["power"]);
    const json left = journal_json(machine);
    // Kept: the priority entry and both service entries, with their fields unchanged.
    ASSERT_EQ(left.size(), 3u) << left;
    EXPECT_EQ(left[0]["kind"], "Ifeo");
    EXPECT_EQ(left[1], json::parse(R"({"kind":"Service","name":"wuauserv","was_running":true})"));
    EXPECT_EQ(left[2], json::parse(R"({"kind":"Service","name":"BITS","was_running":true})"));

    // Rights come back, and the start-up hook finishes what boost_off left.
    machine.winsim({"set", "admin", "true"});
    EXPECT_EQ(machine.invoke({"--setup-hook"}), std::vector<std::string>{});
    EXPECT_EQ(boost_snapshot(machine), before);
    EXPECT_FALSE(fs::exists(machine.data_dir() / "journal.json"));
}

TEST(BoostOff, WaitsForAServiceThatIsStillStoppingBeforeStartingIt) {
    test::TestMachine machine({"--demo", "--admin"});
    // Still STOP_PENDING after the boost's wait, and when boost_off follows.
    set_service(machine, "wuauserv", {{"stop_ms", 1500}});
    ASSERT_EQ(machine.invoke({"boost_on", "{}"}).size(), 1u);
    EXPECT_EQ(machine.invoke({"boost_off", "{}"}), std::vector<std::string>{"ok []"});
    EXPECT_EQ(service_states(machine), (json{{"wuauserv", "RUNNING"}, {"BITS", "RUNNING"}}));
    EXPECT_FALSE(fs::exists(machine.data_dir() / "journal.json"));
    // No start was refused with 1056: the one start came once it had stopped.
    int starts = 0;
    for (const json& run : machine.tool_log()) {
        // Counts the starts of wuauserv in the tool log; each must have exited with 0.
        if (run["args"] == json::array({"start", "wuauserv"})) {
            ++starts;
            EXPECT_EQ(run["exit_code"], 0);
        }
    }
    EXPECT_EQ(starts, 1);
}

TEST(BoostOff, GivesOldValuesBackWithTheirTypeAndBytesAndKeepsKeysThatExisted) {
    test::TestMachine machine({"--demo", "--admin"});
    const std::string app = fivem_app_dir(machine) + "/game/";
    // Five executables for the boost to find, each set up below with a different earlier state.
    const char* exes[] = {"FiveM_b1_GTAProcess.exe", "FiveM_b2_GTAProcess.exe", "FiveM_b3_GTAProcess.exe",
                          "FiveM_b4_GTAProcess.exe", "FiveM_b5_GTAProcess.exe"};
    for (const char* exe : exes) test::write_file(fs::path(app) / exe, "MZ");
    // Earlier priority values of unusual kinds: a REG_SZ, a REG_QWORD, an eight-byte REG_DWORD and
    // a REG_DWORD_BIG_ENDIAN, each to be given back with its own type and bytes.
    set_priority_value(machine, "FiveM.exe", "REG_SZ", "3");
    set_priority_value(machine, exes[0], "REG_QWORD", "2");
    // --hex sets the raw data, here eight bytes stored under the REG_DWORD type.
    machine.winsim({"reg", "set", std::string(ifeo_key) + "\\" + exes[1] + "\\PerfOptions", "CpuPriorityClass",
                    "REG_DWORD", "--hex", "0200000000000000"});
    set_priority_value(machine, exes[2], "REG_DWORD_BIG_ENDIAN", "2");
    // An empty PerfOptions, and an empty executable key, that were there before.
    machine.winsim({"reg", "set", std::string(ifeo_key) + "\\" + exes[3] + "\\PerfOptions", "V", "REG_DWORD", "1"});
    machine.winsim({"reg", "delete", std::string(ifeo_key) + "\\" + exes[3] + "\\PerfOptions", "V"});
    machine.winsim({"reg", "set", std::string(ifeo_key) + "\\" + exes[4], "V", "REG_DWORD", "1"});
    machine.winsim({"reg", "delete", std::string(ifeo_key) + "\\" + exes[4], "V"});
    const json before = ifeo_tree(machine);
    // Confirms the setup: the PerfOptions key of the fourth executable exists but holds no values.
    ASSERT_EQ(ifeo_key_of(machine, exes[3])["keys"][0]["values"], json::array());

    const auto lines = machine.invoke({"boost_on", "{}", "boost_off", "{}"});
    ASSERT_EQ(lines.size(), 2u);
    // The second applied item must report success.
    EXPECT_EQ(ok_json(lines[0])[1]["ok"], true) << lines[0];
    EXPECT_EQ(lines[1], "ok []");
    // The whole tree, keys and values alike, must match its state from before the boost.
    EXPECT_EQ(ifeo_tree(machine), before);
}

TEST(BoostOff, PutsOldPriorityValuesBackAndRemovesOnlyWhatTheBoostAdded) {
    test::TestMachine machine({"--demo", "--admin"});
    // Each executable starts with a priority of 3; the lines below add other contents next to it.
    for (const char* exe : {"zero.exe", "bare.exe", "debugged.exe", "tuned.exe", "nested.exe"}) {
        set_priority_value(machine, exe, "REG_DWORD", "3");
    }
    // debugged.exe gets a value in its executable key, tuned.exe a second value in PerfOptions,
    // and nested.exe a sibling key beside PerfOptions.
    machine.winsim({"reg", "set", std::string(ifeo_key) + "\\debugged.exe", "Debugger", "REG_SZ", "x"});
    machine.winsim({"reg", "set", std::string(ifeo_key) + "\\tuned.exe\\PerfOptions", "IoPriority", "REG_DWORD", "1"});
    machine.winsim({"reg", "set", std::string(ifeo_key) + "\\nested.exe\\Other", "V", "REG_DWORD", "1"});
    // Left by a revert that ended after removing PerfOptions: the empty key goes too.
    machine.winsim({"reg", "set", std::string(ifeo_key) + "\\halfway.exe", "V", "REG_DWORD", "1"});
    machine.winsim({"reg", "delete", std::string(ifeo_key) + "\\halfway.exe", "V"});
    // A journal with no key_existed fields: zero.exe had an old value of 0, every other entry had
    // none, and absent.exe has no key at all.
    write_journal(machine, R"([{"kind":"Ifeo","exe":"zero.exe","old":0},{"kind":"Ifeo","exe":"bare.exe","old":null},)"
                           R"({"kind":"Ifeo","exe":"debugged.exe","old":null},{"kind":"Ifeo","exe":"tuned.exe","old":null},)"
                           R"({"kind":"Ifeo","exe":"nested.exe","old":null},{"kind":"Ifeo","exe":"absent.exe","old":null},)"
                           R"({"kind":"Ifeo","exe":"halfway.exe","old":null}])");
    EXPECT_EQ(machine.invoke({"boost_off", "{}"}), std::vector<std::string>{"ok []"});

    // An old value of 0 is written back as DWORD data 00000000 and not read as "no old value".
    EXPECT_EQ(ifeo_key_of(machine, "zero.exe")["keys"][0]["values"][0],
              (json{{"name", "CpuPriorityClass"}, {"type", "REG_DWORD"}, {"data", "00000000"}}));
    // bare.exe held nothing but PerfOptions, so its whole key goes; absent.exe needs nothing;
    // halfway.exe's empty key is removed.
    EXPECT_TRUE(ifeo_key_of(machine, "bare.exe").is_null());
    EXPECT_TRUE(ifeo_key_of(machine, "absent.exe").is_null());
    EXPECT_TRUE(ifeo_key_of(machine, "halfway.exe").is_null());
    // The executable key stays for its Debugger value, but PerfOptions is gone.
    const json debugged = ifeo_key_of(machine, "debugged.exe");
    EXPECT_EQ(debugged["values"].size(), 1u);
    EXPECT_EQ(debugged["keys"], json::array());
    // PerfOptions stays for IoPriority; only CpuPriorityClass was removed from it.
    const json tuned = ifeo_key_of(machine, "tuned.exe")["keys"][0];
    EXPECT_EQ(tuned["name"], "PerfOptions");
    ASSERT_EQ(tuned["values"].size(), 1u);
    EXPECT_EQ(tuned["values"][0]["name"], "IoPriority");
    // Only PerfOptions goes; the sibling key Other is kept.
    const json nested = ifeo_key_of(machine, "nested.exe");
    ASSERT_EQ(nested["keys"].size(), 1u);
    EXPECT_EQ(nested["keys"][0]["name"], "Other");
    // Priority undos are registry writes only and run no tool.
    EXPECT_EQ(machine.machine().counter("tool_runs"), 0u);
}

TEST(BoostOff, RevertsThePriorityBeforeAnyToolRuns) {
    test::TestMachine machine({"--demo", "--admin"});
    set_priority_value(machine, "FiveM.exe", "REG_DWORD", "3");
    // The power-plan entry comes first in the journal, yet the priority undo must already have
    // happened when the process dies.
    write_journal(machine, std::string(R"([{"kind":"PowerPlan","old_guid":")") + balanced_guid +
                               R"("},{"kind":"Ifeo","exe":"FiveM.exe","old":1}])");
    // The process dies just before its first tool run.
    machine.winsim({"set", "faults", R"({"kill_at_tool_run":1,"kill_when":"before"})"});
    const auto run = machine.invoke_run({"boost_off", "{}"});
    EXPECT_EQ(run.exit_code, -9);
    // Old value 1, written back as a little-endian DWORD.
    EXPECT_EQ(ifeo_key_of(machine, "FiveM.exe")["keys"][0]["values"][0]["data"], "01000000");
}

TEST(BoostOff, WritesTheCoreParkingValueBackIntoThePlanItNames) {
    // The subgroup and setting GUIDs as powercfg takes them, with a leading space so they can be
    // spliced into the expected commands.
    const std::string setting = " 54533251-82be-4824-96c1-47b60b740d00 0cc5b647-c1df-4637-891a-dec35c318583";
    const struct {
        const char* case_name;
        std::string journal;
        std::vector<std::string> runs;
    } cases[] = {
        {"written before plans were named", R"([{"kind":"CoreParking","old_min_percent":40}])",
         {"powercfg -setacvalueindex SCHEME_CURRENT" + setting + " 40", "powercfg -setactive SCHEME_CURRENT"}},
        {"named plan, hidden before",
         std::string(R"([{"kind":"CoreParking","old_min_percent":40,"scheme":")") + high_perf_guid + R"(","was_hidden":true}])",
         {std::string("powercfg -setacvalueindex ") + high_perf_guid + setting + " 40", "powercfg -setactive SCHEME_CURRENT",
          "powercfg -attributes" + setting + " +ATTRIB_HIDE"}},
        {"no old value, visible before", R"([{"kind":"CoreParking","old_min_percent":null,"was_hidden":false}])", {}},
    };
    for (const auto& c : cases) {
        test::TestMachine machine({"--demo", "--admin"});
        write_journal(machine, c.journal);
        EXPECT_EQ(machine.invoke({"boost_off", "{}"}), std::vector<std::string>{"ok []"}) << c.case_name;
        EXPECT_EQ(tool_runs(machine), c.runs) << c.case_name;
        EXPECT_FALSE(fs::exists(machine.data_dir() / "journal.json")) << c.case_name;
    }
}

TEST(BoostOff, SkipsUndosWithNothingToDo) {
    test::TestMachine machine({"--demo", "--admin"});
    // wuauserv was not running and CoreParking has no old value, so neither needs anything; BITS
    // was running, so it is queried.
    write_journal(machine, R"([{"kind":"Service","name":"wuauserv","was_running":false},)"
                           R"({"kind":"CoreParking","old_min_percent":null},{"kind":"Service","name":"BITS","was_running":true}])");
    EXPECT_EQ(machine.invoke({"boost_off", "{}"}), std::vector<std::string>{"ok []"});
    EXPECT_EQ(tool_runs(machine), std::vector<std::string>{"sc query BITS"});  // already running: nothing to start
}

TEST(BoostOff, WarnsForEveryUndoWhoseToolCannotStart) {
    const struct {
        const char* case_name;
        bool admin;
        std::vector<const char*> removed_tools;
        std::string journal;
        std::vector<std::string> warnings;
        std::uint64_t tool_runs;
        // In the first case, three tries: both plan undos and the one core-parking undo with a
        // value, so entries 0, 1 and 3 stay. In the second, BITS with was_running false needs
        // nothing, so entry 1 goes. In the third, only the plan switch runs a tool, and both
        // priority entries stay under one warning.
        std::vector<std::size_t> left;  // the journal's entries kept, by place
    } cases[] = {
        {"powercfg missing", true, {"powercfg.exe"},
         R"([{"kind":"PowerPlan","old_guid":"g"},{"kind":"CoreParking","old_min_percent":50},)"
         R"({"kind":"CoreParking","old_min_percent":null},{"kind":"PowerPlan","old_guid":"h"}])",
         {"power plan: not yet back to g" + kept_not_found, "core parking: minimum of 50 % not yet restored" + kept_not_found,
          "power plan: not yet back to h" + kept_not_found},
         3, {0, 1, 3}},
        {"sc missing", true, {"sc.exe"},
         R"([{"kind":"Service","name":"wuauserv","was_running":true},{"kind":"Service","name":"BITS","was_running":false},)"
         R"({"kind":"Service","name":"BITS","was_running":true}])",
         {"wuauserv: " + not_found, "BITS: " + not_found}, 2, {0, 2}},
        {"not an administrator", false, {},
         R"([{"kind":"PowerPlan","old_guid":"381b4222-f694-41f0-9685-ff5bb260df2e"},)"
         R"({"kind":"Ifeo","exe":"FiveM.exe","old":null},{"kind":"Ifeo","exe":"x.exe","old":2}])",
         {"priority: administrator rights required"}, 1, {1, 2}},
    };
    for (const auto& c : cases) {
        // The administrator flag is chosen per case; the third case runs without it.
        test::TestMachine machine(c.admin ? std::vector<std::string>{"--demo", "--admin"} : std::vector<std::string>{"--demo"});
        for (const char* tool : c.removed_tools) fs::remove(machine.machine().system32() / tool);
        write_journal(machine, c.journal);
        const auto lines = machine.invoke({"boost_off", "{}"});
        ASSERT_EQ(lines.size(), 1u) << c.case_name;
        EXPECT_EQ(ok_json(lines[0]), json(c.warnings)) << c.case_name;
        EXPECT_EQ(machine.machine().counter("tool_runs"), c.tool_runs) << c.case_name;
        json kept = json::array();
        // The expected journal: the case's entries kept, picked by their places in the
        // hand-written one.
        for (std::size_t i : c.left) kept.push_back(json::parse(c.journal)[i]);
        // Both sides go through parse_journal_text, so only the entries are compared and not the
        // text's layout.
        EXPECT_EQ(parse_journal_text(test::read_file(machine.data_dir() / "journal.json")), parse_journal_text(kept.dump()))
            << c.case_name;
    }
}

TEST(BoostOff, NamesThePlanItCouldNotSwitchBackTo) {
    test::TestMachine machine({"--demo", "--admin"});
    // The GUID of the plan that gets a custom name below.
    const std::string saver = "a1841308-3541-4fab-bc81-f71556f20b4a";
    machine.machine().update("power.json", [&](json& power) {
        for (json& scheme : power["schemes"]) {
            if (scheme["guid"] == saver) scheme["name"] = "Quiet desk";
        }
    });
    write_journal(machine, R"([{"kind":"PowerPlan","old_guid":")" + saver + R"("}])");
    // powercfg /setactive exits with 1 and prints "busy", so switching back to the plan fails.
    set_faults(machine, {{"tool_faults", json::array({{{"tool", "powercfg"}, {"args", {"/setactive"}},
                                                       {"effect", "exit"}, {"code", 1}, {"out", "busy\r\n"}}})}});
    // The name the system lists wins over the stock one.
    EXPECT_EQ(machine.invoke({"boost_off", "{}"}),
              std::vector<std::string>{"ok " + json::array({"power plan: not yet back to Quiet desk (" + saver +
                                                            "), kept for the next try: busy"})
                                                   .dump()});
}

// The thread count of a running process.
std::size_t threads_of(pid_t pid) {
    // Counts the entries of /proc/<pid>/task, one for each thread of the process.
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task")) ++count;
    return count;
}

TEST(BoostOff, AfterAnotherInstanceRevertedEndsThisProcesssTimerAndJanitor) {
    test::TestMachine machine({"--demo", "--admin"});
    // Two norvik-invoke processes on the same machine, sharing its journal.
    test::InvokeSession a(machine);
    test::InvokeSession b(machine);
    ASSERT_TRUE(a.ask("boost_status {}").starts_with("ok {"));
    // The thread count before any boost, used as the baseline.
    const std::size_t idle_threads = threads_of(a.pid());
    ASSERT_TRUE(a.ask("boost_on {}").starts_with("ok [{"));
    ASSERT_EQ(threads_of(a.pid()), idle_threads + 1);  // the janitor
    // B reverts the boost that A applied, deleting the journal that A's boost wrote.
    EXPECT_EQ(b.ask("boost_off {}"), "ok []");
    // No status in between: boost_off itself ends what A holds, and does not
    // take the revert for a journal deleted under the boost.
    EXPECT_EQ(a.ask("boost_off {}"), "ok []");
    // The timer was ended once, by B's revert; A's boost_off did not end it a second time.
    EXPECT_EQ(machine.machine().counter("timer_end"), 1u);
    // Polled, because the janitor thread of A exits some time after the answer.
    EXPECT_TRUE(test::eventually([&] { return threads_of(a.pid()) == idle_threads; }));
}

TEST(BoostOff, SaysSoWhenTheJournalWasDeletedUnderTheBoost) {
    const std::string gone = "journal: the restore journal was deleted while the boost was on; nothing could be "
                             "undone, and the boost's changes stay in force";
    // Both ways of losing the journal: the file alone, and the whole data folder.
    for (const bool whole_folder : {false, true}) {
        SCOPED_TRACE(whole_folder ? "data folder deleted" : "journal deleted");
        test::TestMachine machine({"--demo", "--admin"});
        test::InvokeSession invoke(machine);
        ASSERT_TRUE(invoke.ask("boost_on {}").starts_with("ok [{"));
        const json boosted = boost_snapshot(machine);
        // Deletes the journal, or the whole data folder, while this process still holds the boost.
        fs::remove_all(whole_folder ? machine.data_dir() : machine.data_dir() / "journal.json");
        // The boost still stands: this process holds it, and nothing undid it.
        EXPECT_TRUE(ok_json(invoke.ask("boost_status {}"))["active"]);
        // The single warning says nothing could be undone.
        EXPECT_EQ(invoke.ask("boost_off {}"), "ok " + json::array({gone}).dump());
        EXPECT_FALSE(ok_json(invoke.ask("boost_status {}"))["active"]);
        // The boost's changes are left exactly as they were applied.
        EXPECT_EQ(boost_snapshot(machine), boosted);
        EXPECT_EQ(machine.machine().counter("timer_end"), 1u);
        // A second boost_off has nothing left to do and gives no warnings.
        EXPECT_EQ(invoke.ask("boost_off {}"), "ok []");
    }
}

// Another instance's boost_on during a revert waits for the revert to end,
// then applies from the state as it was before any boost.
TEST(BoostOff, AnotherInstancesBoostOnWaitsUntilTheRevertHasEnded) {
    test::TestMachine machine({"--demo", "--admin"});
    const json before = boost_snapshot(machine);
    test::InvokeSession reverting(machine);
    test::InvokeSession applying(machine);
    // Still stopping when the revert comes: it waits before starting it.
    set_service(machine, "wuauserv", {{"stop_ms", 5000}});
    ASSERT_TRUE(reverting.ask("boost_on {}").starts_with("ok [{"));
    ASSERT_TRUE(reverting.send("boost_off {}\n"));
    // The tool run that switches back to Balanced; once it has been logged, the revert is under
    // way.
    const std::string plan_back = std::string("powercfg /setactive ") + balanced_guid;
    // The plan is back, and the revert waits for the service to stop.
    ASSERT_TRUE(test::eventually([&] { return std::ranges::count(tool_runs(machine), plan_back) == 1; }));
    // boost_on from the other session arrives while the revert is still waiting.
    ASSERT_TRUE(applying.send("boost_on {}\n"));
    // The revert answers first.
    EXPECT_EQ(reverting.answer(), "ok []");
    const std::string applied = applying.answer();
    EXPECT_TRUE(applied.starts_with("ok [{")) << applied;
    // The new boost's journal records Balanced as the plan to return to, so it read the state only
    // after the revert had ended.
    EXPECT_EQ(journal_json(machine)[0], (json{{"kind", "PowerPlan"}, {"old_guid", balanced_guid}}));
    EXPECT_EQ(applying.ask("boost_off {}"), "ok []");
    // After the second boost is reverted too, the machine is back to its state before either
    // boost.
    EXPECT_EQ(boost_snapshot(machine), before);
}

}  // namespace
}  // namespace norvik::boost
