// boost_on through norvik-invoke on simulated machines.
#include "boost_machine.hpp"

#include <gtest/gtest.h>

namespace norvik::boost {
namespace {

using nlohmann::json;
using namespace testing_support;

// Builds one step as compact JSON with its keys in the fixed order id, label, ok, detail. Expected
// answers can then be compared to the program's output as exact strings.
std::string step(const char* id, const std::string& label, bool ok, const std::string& detail) {
    return nlohmann::ordered_json{{"id", id}, {"label", label}, {"ok", ok}, {"detail", detail}}.dump();
}

// Joins step JSON strings into an answer line. For example, steps a and b give "ok [a,b]", and an
// empty list gives "ok []".
std::string answer(const std::vector<std::string>& steps) {
    std::string out = "ok [";
    for (std::size_t i = 0; i < steps.size(); ++i) out += (i ? "," : "") + steps[i];
    return out + "]";
}

// These step results are identical in every successful boost. A step that fails uses a different
// label, such as "Unpark CPU cores" instead of "All CPU cores unparked".
const std::string power_ok = step("power_plan", "High Performance power plan", true, "");
const std::string parking_ok = step("core_parking", "All CPU cores unparked", true, "");
const std::string timer_ok = step("timer", "1 ms timer resolution", true, "");
const std::string standby_ok = step("standby", "Standby memory janitor", true, "clears cache when RAM tightens");
// The priority step still succeeds when FiveM is not running. Its detail asks the user to start
// FiveM and boost again.
const std::string priority_no_gta = step("priority", "High CPU priority for FiveM", true, "start FiveM once, then re-boost");
// Every step that needs elevation has this detail when the machine is started without --admin.
const std::string admin_required = "administrator rights required";

// These are the exact tool commands an administrator boost runs, in order. The plan query and
// switch come first, then the FiveM process check, then a query, stop and query for each service,
// and finally the core-parking queries and writes. The list is compared as a whole vector, so an
// extra, missing or reordered command fails the test.
const std::vector<std::string> admin_tool_runs{
    "powercfg /getactivescheme",
    std::string("powercfg /setactive ") + high_perf_guid,
    "tasklist /FI IMAGENAME eq FiveM* /FO CSV /NH",
    "sc query wuauserv",
    "sc stop wuauserv",
    "sc query wuauserv",
    "sc query BITS",
    "sc stop BITS",
    "sc query BITS",
    "powercfg /query SCHEME_CURRENT 54533251-82be-4824-96c1-47b60b740d00 0cc5b647-c1df-4637-891a-dec35c318583",
    "powercfg /query SCHEME_CURRENT 54533251-82be-4824-96c1-47b60b740d00",
    "powercfg -attributes 54533251-82be-4824-96c1-47b60b740d00 0cc5b647-c1df-4637-891a-dec35c318583 -ATTRIB_HIDE",
    std::string("powercfg -setacvalueindex ") + high_perf_guid +
        " 54533251-82be-4824-96c1-47b60b740d00 0cc5b647-c1df-4637-891a-dec35c318583 100",
    "powercfg -setactive SCHEME_CURRENT",
};

TEST(BoostOn, AsAdministratorAppliesTheSevenStepsInOrder) {
    test::TestMachine machine({"--demo", "--admin"});
    // The high performance plan starts at 40 while the other plans start at 30. The journal's
    // old_min_percent of 40 therefore shows the value was read from the plan being changed.
    set_min_cores(machine, 30);
    set_min_cores_of(machine, high_perf_guid, 40);
    const auto lines = machine.invoke({"boost_on", "{}"});
    // One command sent to invoke gives exactly one answer line.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], answer({power_ok, priority_no_gta, step("svc_wuauserv", "Paused wuauserv", true, ""),
                                step("svc_BITS", "Paused BITS", true, ""), parking_ok, timer_ok, standby_ok}));

    EXPECT_EQ(tool_runs(machine), admin_tool_runs);
    // High performance, active when the step runs, is the plan changed.
    EXPECT_EQ(power_state(machine),
              (json{{"active", high_perf_guid},
                    {"min_cores_ac", {{balanced_guid, 30}, {high_perf_guid, 100}, {"a1841308-3541-4fab-bc81-f71556f20b4a", 30}}},
                    {"min_cores_hidden", false}}));
    EXPECT_EQ(service_states(machine), (json{{"wuauserv", "STOPPED"}, {"BITS", "STOPPED"}}));
    // Only the first 11 characters are compared: the value type and the number 3. Whatever winsim
    // prints after the value is not checked.
    EXPECT_EQ(machine.winsim({"reg", "get", std::string(ifeo_key) + "\\FiveM.exe\\PerfOptions", "CpuPriorityClass"})
                  .substr(0, 11),
              "REG_DWORD 3");
    // Each journal entry is written in the order its step is applied. Each one holds what a revert
    // needs: the old plan, whether the IFEO keys existed, whether each service was running, and
    // the parking value and hidden flag from before. The file is compared byte for byte, so key
    // order and formatting matter.
    EXPECT_EQ(test::read_file(machine.data_dir() / "journal.json"),
              std::string(R"([{"kind":"PowerPlan","old_guid":")") + balanced_guid + R"("},)"
              R"({"kind":"Ifeo","exe":"FiveM.exe","old":null,"key_existed":false,"perf_options_existed":false},)"
              R"({"kind":"Service","name":"wuauserv","was_running":true},)"
              R"({"kind":"Service","name":"BITS","was_running":true},)"
              R"({"kind":"CoreParking","old_min_percent":40,"scheme":")" + high_perf_guid + R"(","was_hidden":true}])");
    // The timer step began its resolution exactly once.
    EXPECT_EQ(machine.machine().counter("timer_begin"), 1u);
}

TEST(BoostOn, WithoutAdministratorFailsThePriorityAndServiceSteps) {
    // A machine without --admin runs unelevated, yet the power plan, parking, timer and standby
    // steps still succeed.
    test::TestMachine machine;
    const auto lines = machine.invoke({"boost_on", "{}"});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], answer({power_ok, step("priority", "High CPU priority for FiveM", false, admin_required),
                                step("svc_wuauserv", "Pause wuauserv", false, admin_required),
                                step("svc_BITS", "Pause BITS", false, admin_required), parking_ok, timer_ok,
                                standby_ok}));
    // The refused steps changed nothing: both services keep running and no IFEO key is created.
    EXPECT_EQ(service_states(machine), (json{{"wuauserv", "RUNNING"}, {"BITS", "RUNNING"}}));
    EXPECT_EQ(ifeo_tree(machine)["keys"], json::array());
    // Only the steps that succeeded leave journal entries. With no set_min_cores call, the value
    // read before the change is 100.
    EXPECT_EQ(journal_json(machine),
              json::parse(std::string(R"([{"kind":"PowerPlan","old_guid":")") + balanced_guid +
                          R"("},{"kind":"CoreParking","old_min_percent":100,"scheme":")" + high_perf_guid +
                          R"(","was_hidden":true}])"));
}

TEST(BoostOn, ASecondBoostIsRefusedWithoutAnyToolRunAndABoostAfterOffAppliesAgain) {
    test::TestMachine machine({"--demo", "--admin"});
    // The first boost_on has an extra key in its args and is still applied, as the tool-run
    // comparison below shows.
    const auto lines = machine.invoke({"boost_on", "{\"x\":1}", "boost_on", "{}", "boost_status", "{}"});
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "err \"Boost already active\"");
    // boost_status runs tasklist once; the refused boost ran nothing.
    std::vector<std::string> expected = admin_tool_runs;
    expected.push_back("tasklist /FI IMAGENAME eq FiveM* /FO CSV /NH");
    EXPECT_EQ(tool_runs(machine), expected);

    // After the revert the next boost, in a new process, applies anew.
    const auto again = machine.invoke({"boost_off", "{}", "boost_on", "{}", "boost_status", "{}"});
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[0], "ok []");
    EXPECT_EQ(again[1], lines[0]);
    // boost_status lists as applied exactly the steps the boost_on in the same process returned.
    EXPECT_EQ(ok_json(again[2])["applied"], ok_json(again[1]));
}

TEST(BoostOn, AStopStillPendingCountsAndAStopThatDidNotWorkIsTakenOutOfTheJournal) {
    test::TestMachine machine({"--demo", "--admin"});
    set_service(machine, "wuauserv", {{"stop_ms", 600000}});   // still stopping after the wait
    set_service(machine, "BITS", {{"refuses_stop", true}});    // sc stop refuses, and it keeps running
    auto lines = machine.invoke({"boost_on", "{}"});
    ASSERT_EQ(lines.size(), 1u);
    // A service still stopping after the wait counts as paused and keeps its journal entry. BITS,
    // whose stop is refused, fails with sc's own text, and its entry is removed.
    EXPECT_EQ(ok_json(lines[0])[2], json::parse(step("svc_wuauserv", "Paused wuauserv", true, "")));
    EXPECT_EQ(ok_json(lines[0])[3],
              json::parse(step("svc_BITS", "Pause BITS", false,
                               "[SC] ControlService FAILED 1052: The requested control is not valid for this service.")));
    const json journal = journal_json(machine);
    ASSERT_EQ(journal.size(), 4u);  // PowerPlan, Ifeo, wuauserv, CoreParking
    EXPECT_EQ(journal[2], json::parse(R"({"kind":"Service","name":"wuauserv","was_running":true})"));
    EXPECT_EQ(journal[3]["kind"], "CoreParking");

}

TEST(BoostOn, AServiceThatIsNotRunningIsLeftAlone) {
    const struct {
        const char* case_name;
        json wuauserv;  // changes; null removes the service
    } cases[] = {
        {"stopped", {{"state", "STOPPED"}}},
        {"starting", {{"state", "START_PENDING"}, {"pending_until_ms", 9999999999999}}},
        {"stopping", {{"state", "STOP_PENDING"}, {"pending_until_ms", 9999999999999}}},
        {"not installed", nullptr},
    };
    // Each case gets a fresh machine, so one case's service change cannot leak into the next.
    for (const auto& c : cases) {
        test::TestMachine machine({"--demo", "--admin"});
        if (c.wuauserv.is_null()) {
            // erase(0) drops the first entry of the services list, which this case takes to be
            // wuauserv.
            machine.machine().update("services.json", [](json& config) { config["services"].erase(0); });
        } else {
            set_service(machine, "wuauserv", c.wuauserv);
        }
        const auto lines = machine.invoke({"boost_on", "{}"});
        ASSERT_EQ(lines.size(), 1u);
        // All four states report the same "already stopped" label, while BITS is paused as usual.
        EXPECT_EQ(ok_json(lines[0])[2], json::parse(step("svc_wuauserv", "wuauserv already stopped", true, "")))
            << c.case_name;
        EXPECT_EQ(ok_json(lines[0])[3], json::parse(step("svc_BITS", "Paused BITS", true, ""))) << c.case_name;
        // The skipped service is never stopped and gets no journal entry, so a revert cannot start
        // it.
        for (const std::string& run : tool_runs(machine)) EXPECT_NE(run, "sc stop wuauserv") << c.case_name;
        for (const json& entry : journal_json(machine)) EXPECT_NE(entry.value("name", ""), "wuauserv") << c.case_name;
    }
}

TEST(BoostOn, MissingToolsFailTheirStepsWithTheSystemsText) {
    test::TestMachine machine({"--demo", "--admin"});
    // With sc.exe and powercfg.exe gone, each step that runs them fails with the OS file-not-found
    // text. The priority, timer and standby steps still succeed.
    std::filesystem::remove(machine.machine().system32() / "sc.exe");
    std::filesystem::remove(machine.machine().system32() / "powercfg.exe");
    const auto lines = machine.invoke({"boost_on", "{}"});
    ASSERT_EQ(lines.size(), 1u);
    const json steps = ok_json(lines[0]);
    const std::string missing = "The system cannot find the file specified. (os error 2)";
    EXPECT_EQ(steps[0], json::parse(step("power_plan", "High Performance power plan", false, missing)));
    EXPECT_EQ(steps[2], json::parse(step("svc_wuauserv", "Pause wuauserv", false, missing)));
    EXPECT_EQ(steps[3], json::parse(step("svc_BITS", "Pause BITS", false, missing)));
    EXPECT_EQ(steps[4], json::parse(step("core_parking", "Unpark CPU cores", false, missing)));
    EXPECT_TRUE(steps[5]["ok"]);
    EXPECT_TRUE(steps[6]["ok"]);
    // The core-parking entry was taken out again; the priority step's stays.
    EXPECT_EQ(journal_json(machine),
              json::parse(R"([{"kind":"Ifeo","exe":"FiveM.exe","old":null,"key_existed":false,"perf_options_existed":false}])"));
}

TEST(BoostOn, AJournalThatCannotBeWrittenStopsEveryLastingChange) {
    test::TestMachine machine({"--demo", "--admin"});
    // The fault makes every replace of journal.json fail, so no journal entry can be recorded.
    machine.winsim({"set", "faults", R"({"refuse":{"replace_file":["journal.json"]}})"});
    const json before = boost_snapshot(machine);
    const auto lines = machine.invoke({"boost_on", "{}"});
    ASSERT_EQ(lines.size(), 1u);
    const json steps = ok_json(lines[0]);
    // The first step's detail carries the OS error. Steps 1 to 4 must repeat that same text, while
    // steps 5 and 6 still succeed.
    const std::string error = steps[0]["detail"];
    EXPECT_NE(error.find(" (os error "), std::string::npos) << error;
    EXPECT_FALSE(steps[0]["ok"]);
    for (int i : {1, 2, 3, 4}) {
        EXPECT_FALSE(steps[i]["ok"]) << i;
        EXPECT_EQ(steps[i]["detail"], error) << i;
    }
    EXPECT_TRUE(steps[5]["ok"]);
    EXPECT_TRUE(steps[6]["ok"]);
    // Nothing lasting was changed. Query commands may still run, but no command that sets the
    // plan, stops a service or writes a power setting appears.
    EXPECT_EQ(boost_snapshot(machine), before);
    for (const std::string& run : tool_runs(machine)) {
        EXPECT_FALSE(run.starts_with("powercfg /setactive") || run.starts_with("sc stop") ||
                     run.starts_with("powercfg -set"))
            << run;
    }
}

}  // namespace
}  // namespace norvik::boost
