// boost_off through norvik-invoke: the revert of boosts and of hand-written journals.
#include "boost_machine.hpp"

#include <gtest/gtest.h>

namespace norvik::boost {
namespace {

using nlohmann::json;
using namespace testing_support;
namespace fs = std::filesystem;

const std::string not_found = "The system cannot find the file specified. (os error 2)";

void write_journal(const test::TestMachine& machine, const std::string& text) {
    test::write_file(machine.data_dir() / "journal.json", text);
}

// The key below Image File Execution Options, or null.
json ifeo_key_of(const test::TestMachine& machine, const std::string& exe) {
    const json tree = ifeo_tree(machine);
    for (const json& key : tree["keys"]) {
        if (key["name"] == exe) return key;
    }
    return nullptr;
}

std::string fivem_app_dir(const test::TestMachine& machine) {
    return machine.machine().settings()["env"]["LOCALAPPDATA"].get<std::string>() + "/FiveM/FiveM.app";
}

TEST(BoostOff, RestoresWhatTheBoostChanged) {
    test::TestMachine machine({"--demo", "--admin"});
    test::write_file(fs::path(fivem_app_dir(machine)) / "game" / "FiveM_b3095_GTAProcess.exe", "MZ");
    set_priority_value(machine, "FiveM.exe", "REG_DWORD", "2");
    machine.winsim({"reg", "set", std::string(ifeo_key) + "\\FiveM.exe", "Debugger", "REG_SZ", "x"});
    set_min_cores(machine, 40);
    const json before = boost_snapshot(machine);

    const auto lines = machine.invoke({"boost_on", "{}", "boost_off", "{}", "boost_status", "{}"});
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(ok_json(lines[0])[1]["detail"], "applies when FiveM starts");
    EXPECT_EQ(lines[1], "ok []");
    EXPECT_FALSE(ok_json(lines[2])["active"]);
    EXPECT_EQ(boost_snapshot(machine), before);
    EXPECT_FALSE(fs::exists(machine.data_dir() / "journal.json"));
    EXPECT_EQ(machine.machine().counter("timer_begin"), 1u);
    EXPECT_EQ(machine.machine().counter("timer_end"), 1u);
}

TEST(BoostOff, AnswersALinePerUndoWhenTheToolsAreGoneAfterABoost) {
    test::TestMachine machine({"--demo", "--admin"});
    ASSERT_EQ(machine.invoke({"boost_on", "{}"}).size(), 1u);
    fs::remove(machine.machine().system32() / "powercfg.exe");
    fs::remove(machine.machine().system32() / "sc.exe");
    EXPECT_EQ(machine.invoke({"boost_off", "{}"}),
              std::vector<std::string>{"ok " + json::array({"power plan: " + not_found, "wuauserv: " + not_found,
                                                            "BITS: " + not_found, "core parking: " + not_found})
                                                   .dump()});
    // The priority undo needs no tool and still happened; the journal is gone all the same.
    EXPECT_TRUE(ifeo_key_of(machine, "FiveM.exe").is_null());
    EXPECT_FALSE(fs::exists(machine.data_dir() / "journal.json"));
}

TEST(BoostOff, PutsOldPriorityValuesBackAndRemovesOnlyWhatTheBoostAdded) {
    test::TestMachine machine({"--demo", "--admin"});
    for (const char* exe : {"zero.exe", "bare.exe", "debugged.exe", "tuned.exe", "nested.exe"}) {
        set_priority_value(machine, exe, "REG_DWORD", "3");
    }
    machine.winsim({"reg", "set", std::string(ifeo_key) + "\\debugged.exe", "Debugger", "REG_SZ", "x"});
    machine.winsim({"reg", "set", std::string(ifeo_key) + "\\tuned.exe\\PerfOptions", "IoPriority", "REG_DWORD", "1"});
    machine.winsim({"reg", "set", std::string(ifeo_key) + "\\nested.exe\\Other", "V", "REG_DWORD", "1"});
    write_journal(machine, R"([{"kind":"Ifeo","exe":"zero.exe","old":0},{"kind":"Ifeo","exe":"bare.exe","old":null},)"
                           R"({"kind":"Ifeo","exe":"debugged.exe","old":null},{"kind":"Ifeo","exe":"tuned.exe","old":null},)"
                           R"({"kind":"Ifeo","exe":"nested.exe","old":null},{"kind":"Ifeo","exe":"absent.exe","old":null}])");
    EXPECT_EQ(machine.invoke({"boost_off", "{}"}), std::vector<std::string>{"ok []"});

    EXPECT_EQ(ifeo_key_of(machine, "zero.exe")["keys"][0]["values"][0],
              (json{{"name", "CpuPriorityClass"}, {"type", "REG_DWORD"}, {"data", "00000000"}}));
    EXPECT_TRUE(ifeo_key_of(machine, "bare.exe").is_null());
    EXPECT_TRUE(ifeo_key_of(machine, "absent.exe").is_null());
    const json debugged = ifeo_key_of(machine, "debugged.exe");
    EXPECT_EQ(debugged["values"].size(), 1u);
    EXPECT_EQ(debugged["keys"], json::array());
    const json tuned = ifeo_key_of(machine, "tuned.exe")["keys"][0];
    EXPECT_EQ(tuned["name"], "PerfOptions");
    ASSERT_EQ(tuned["values"].size(), 1u);
    EXPECT_EQ(tuned["values"][0]["name"], "IoPriority");
    const json nested = ifeo_key_of(machine, "nested.exe");
    ASSERT_EQ(nested["keys"].size(), 1u);
    EXPECT_EQ(nested["keys"][0]["name"], "Other");
    EXPECT_EQ(machine.machine().counter("tool_runs"), 0u);
}

TEST(BoostOff, RevertsThePriorityBeforeAnyToolRuns) {
    test::TestMachine machine({"--demo", "--admin"});
    set_priority_value(machine, "FiveM.exe", "REG_DWORD", "3");
    write_journal(machine, std::string(R"([{"kind":"PowerPlan","old_guid":")") + balanced_guid +
                               R"("},{"kind":"Ifeo","exe":"FiveM.exe","old":1}])");
    machine.winsim({"set", "faults", R"({"kill_at_tool_run":1,"kill_when":"before"})"});
    const auto run = machine.invoke_run({"boost_off", "{}"});
    EXPECT_EQ(run.exit_code, -9);
    EXPECT_EQ(ifeo_key_of(machine, "FiveM.exe")["keys"][0]["values"][0]["data"], "01000000");
}

TEST(BoostOff, SkipsUndosWithNothingToDo) {
    test::TestMachine machine({"--demo", "--admin"});
    write_journal(machine, R"([{"kind":"Service","name":"wuauserv","was_running":false},)"
                           R"({"kind":"CoreParking","old_min_percent":null},{"kind":"Service","name":"BITS","was_running":true}])");
    EXPECT_EQ(machine.invoke({"boost_off", "{}"}), std::vector<std::string>{"ok []"});
    EXPECT_EQ(tool_runs(machine), std::vector<std::string>{"sc start BITS"});  // already running: no line
}

TEST(BoostOff, WarnsForEveryUndoWhoseToolCannotStart) {
    const struct {
        const char* case_name;
        bool admin;
        std::vector<const char*> removed_tools;
        std::string journal;
        std::vector<std::string> warnings;
        std::uint64_t tool_runs;
    } cases[] = {
        {"powercfg missing", true, {"powercfg.exe"},
         R"([{"kind":"PowerPlan","old_guid":"g"},{"kind":"CoreParking","old_min_percent":50},)"
         R"({"kind":"CoreParking","old_min_percent":null},{"kind":"PowerPlan","old_guid":"h"}])",
         {"power plan: " + not_found, "core parking: " + not_found, "power plan: " + not_found}, 3},
        {"sc missing", true, {"sc.exe"},
         R"([{"kind":"Service","name":"wuauserv","was_running":true},{"kind":"Service","name":"BITS","was_running":false},)"
         R"({"kind":"Service","name":"BITS","was_running":true}])",
         {"wuauserv: " + not_found, "BITS: " + not_found}, 2},
        {"not an administrator", false, {},
         R"([{"kind":"PowerPlan","old_guid":"381b4222-f694-41f0-9685-ff5bb260df2e"},)"
         R"({"kind":"Ifeo","exe":"FiveM.exe","old":null},{"kind":"Ifeo","exe":"x.exe","old":2}])",
         {"priority: administrator rights required"}, 1},
    };
    for (const auto& c : cases) {
        test::TestMachine machine(c.admin ? std::vector<std::string>{"--demo", "--admin"} : std::vector<std::string>{"--demo"});
        for (const char* tool : c.removed_tools) fs::remove(machine.machine().system32() / tool);
        write_journal(machine, c.journal);
        const auto lines = machine.invoke({"boost_off", "{}"});
        ASSERT_EQ(lines.size(), 1u) << c.case_name;
        EXPECT_EQ(ok_json(lines[0]), json(c.warnings)) << c.case_name;
        EXPECT_EQ(machine.machine().counter("tool_runs"), c.tool_runs) << c.case_name;
        EXPECT_FALSE(fs::exists(machine.data_dir() / "journal.json")) << c.case_name;
    }
}

TEST(BoostOff, ADamagedOrMissingJournalAnswersNoLinesAndIsDeleted) {
    test::TestMachine machine({"--demo", "--admin"});
    write_journal(machine, R"([{"kind":"PowerPlan"}])");
    EXPECT_EQ(machine.invoke({"boost_off", "{}", "boost_off", "{}"}), (std::vector<std::string>{"ok []", "ok []"}));
    EXPECT_FALSE(fs::exists(machine.data_dir() / "journal.json"));
    EXPECT_EQ(machine.machine().counter("tool_runs"), 0u);
}

}  // namespace
}  // namespace norvik::boost
