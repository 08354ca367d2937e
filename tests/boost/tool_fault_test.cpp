// The boost and its revert against tools that refuse, die or hang
// (winsim's tool faults) and a registry that refuses a read or a write.
#include "boost_machine.hpp"

#include "../support/eventually.hpp"
#include "../support/invoke_session.hpp"
#include "../support/unreplaceable_file.hpp"

#include <gtest/gtest.h>

namespace norvik::boost {
namespace {

using nlohmann::json;
using namespace testing_support;
namespace fs = std::filesystem;

// With min_cores, these are the arguments that let a fault match only the powercfg /query reading
// the current core-parking minimum, which the core-parking step reads before it changes anything.
constexpr const char* subgroup = "54533251-82be-4824-96c1-47b60b740d00";
constexpr const char* min_cores = "0cc5b647-c1df-4637-891a-dec35c318583";
// This time limit goes out with every fault list. timed_out says "3 s" to match it, and since
// expectations compare whole strings, changing one means changing the other.
constexpr unsigned limit_ms = 3000;
// The ending of the detail a step or revert line carries when its tool hung and was ended at the
// limit; powercfg_hung puts the tool name in front, as the lines show it.
const std::string timed_out = "did not finish within 3 s and was ended";
const std::string powercfg_hung = std::string("powercfg ") + timed_out;
// Joins a revert line's reason for keeping its journal entry to the tool's own answer or exit
// code, which follows it.
const std::string kept = ", kept for the next try: ";
// The start of the line boost_off reports when the return to Balanced failed and the entry stays
// for the next boost_off.
const std::string plan_kept = std::string("power plan: not yet back to Balanced (") + balanced_guid + ")" + kept;
// Both undos of core parking meet a powercfg that hung earlier in the command.
const std::string parking_hung = "core parking: minimum of 70 % not yet restored" + kept + powercfg_hung +
                                 "; setting not yet hidden again" + kept + powercfg_hung;
// powercfg's answer for an unknown scheme. It serves both as output a fault feeds back and as the
// detail the code must pass through unchanged.
const std::string no_such_scheme =
    "Unable to set the active power scheme. The power scheme, subgroup or setting specified does not exist.";

// Builds one entry of the tool_faults list: the tool, the arguments a run must begin with, and
// what happens to that run (killed, exit or hang). An empty args list matches every run. more is
// merged last with update, so keys such as code, out, skip or times are added, and a key of the
// same name would overwrite tool, args or effect.
json tool_fault(const char* tool, const json& args, const char* effect, const json& more = json::object()) {
    json fault = {{"tool", tool}, {"args", args}, {"effect", effect}};
    fault.update(more);
    return fault;
}

// Sets the time limit and the fault list together. Tests lift both again with set_faults and an
// empty object before the revert that has to succeed.
void set_tool_faults(const test::TestMachine& machine, const json& faults) {
    set_faults(machine, {{"tool_time_limit_ms", limit_ms}, {"tool_faults", faults}});
}

// A demo machine run as admin whose High Performance plan holds a core-parking minimum of 70. That
// 70 is the value reverts must restore and the one named in parking_hung.
std::unique_ptr<test::TestMachine> boost_machine() {
    auto machine = std::make_unique<test::TestMachine>(std::vector<std::string>{"--demo", "--admin"});
    set_min_cores_of(*machine, high_perf_guid, 70);
    return machine;
}

// An entry of that kind, or a Service entry of that name.
bool journal_holds(const test::TestMachine& machine, const char* kind) {
    const json journal = journal_json(machine);
    // Anything but an array counts as holding no entry.
    if (!journal.is_array()) return false;
    for (const json& entry : journal) {
        // value with a default makes entries without a name compare as the empty string.
        if (entry["kind"] == kind || entry.value("name", "") == kind) return true;
    }
    return false;
}

// Deletes the first scheme with that GUID from the simulated power.json; an unknown GUID leaves
// the file unchanged.
void remove_scheme(const test::TestMachine& machine, const char* guid) {
    machine.machine().update("power.json", [&](json& power) {
        json& schemes = power["schemes"];
        for (auto it = schemes.begin(); it != schemes.end(); ++it) {
            if ((*it)["guid"] == guid) {
                // erase invalidates it, so the loop must stop here rather than advance.
                schemes.erase(it);
                break;
            }
        }
    });
}

// One step of boost_on's answer as the tests expect it. The object is compared whole, so it must
// hold exactly these four keys.
json step_json(const char* id, const char* label, bool ok, const std::string& detail) {
    return {{"id", id}, {"label", label}, {"ok", ok}, {"detail", detail}};
}

// In each case, boost_on succeeds and the fault makes boost_off fail on one undo. Boost stays
// active with that entry journaled. A fault-free boost_off afterwards answers "ok []", removes
// journal.json and brings back the exact earlier state.
TEST(PowerUndo, ATransientFailureKeepsTheEntryUntilALaterRevertSucceeds) {
    const std::string minimum = "core parking: minimum of 70 % not yet restored" + kept;
    // lines is the whole list boost_off must answer. A hung /setactive yields two lines: later
    // powercfg runs of the same command fail at once with the hang's text, so the core-parking
    // undo is kept too.
    const struct {
        const char* case_name;
        json faults;
        const char* kind;
        json lines;
    } cases[] = {
        {"old plan, killed", {tool_fault("powercfg", {"/setactive", balanced_guid}, "killed")}, "PowerPlan",
         {plan_kept + "exit code 137"}},
        {"old plan, exit 1", {tool_fault("powercfg", {"/setactive"}, "exit", {{"code", 1}, {"out", "busy\r\n"}})},
         "PowerPlan", {plan_kept + "busy"}},
        {"old plan, hung", {tool_fault("powercfg", {"/setactive"}, "hang")}, "PowerPlan",
         {plan_kept + powercfg_hung, parking_hung}},
        // Only a list that names schemes can show that the old one is gone.
        {"old plan refused, and /list names no scheme",
         {tool_fault("powercfg", {"/setactive", balanced_guid}, "exit", {{"code", 1}, {"out", no_such_scheme + "\r\n"}}),
          tool_fault("powercfg", {"/list"}, "exit", {{"code", 0}, {"out", "\r\nExisting Power Schemes (* Active)\r\n"}})},
         "PowerPlan", {plan_kept + no_such_scheme}},
        {"old minimum, exit 1", {tool_fault("powercfg", {"-setacvalueindex"}, "exit", {{"code", 1}})}, "CoreParking",
         {minimum + "exit code 1"}},
        {"old minimum, killed", {tool_fault("powercfg", {"-setacvalueindex"}, "killed")}, "CoreParking",
         {minimum + "exit code 137"}},
        {"minimum made effective, hung", {tool_fault("powercfg", {"-setactive", "SCHEME_CURRENT"}, "hang")},
         "CoreParking", {parking_hung}},
        {"hidden again, exit 1", {tool_fault("powercfg", {"-attributes"}, "exit", {{"code", 1}, {"out", "no"}})},
         "CoreParking", {"core parking: setting not yet hidden again" + kept + "no"}},
    };
    for (const auto& c : cases) {
        // A fresh machine per case keeps one case's faults, journal and state out of the next.
        const auto machine = boost_machine();
        const json before = boost_snapshot(*machine);
        ASSERT_EQ(machine->invoke({"boost_on", "{}"}).size(), 1u);
        // Faults are set only after boost_on, so they hit the revert and not the boost.
        set_tool_faults(*machine, c.faults);
        // boost_status runs in the same process right after the failed revert, showing that boost
        // still counts as active.
        const auto first = machine->invoke({"boost_off", "{}", "boost_status", "{}"});
        ASSERT_EQ(first.size(), 2u) << c.case_name;
        EXPECT_EQ(first[0], "ok " + c.lines.dump()) << c.case_name;
        EXPECT_TRUE(ok_json(first[1])["active"]) << c.case_name;
        EXPECT_TRUE(journal_holds(*machine, c.kind)) << c.case_name << journal_json(*machine);

        // With the faults lifted, the kept entry is undone: "ok []" lists no failure, and the
        // snapshot must equal the one taken before boost_on.
        set_faults(*machine, json::object());
        EXPECT_EQ(machine->invoke({"boost_off", "{}"}), std::vector<std::string>{"ok []"}) << c.case_name;
        EXPECT_EQ(boost_snapshot(*machine), before) << c.case_name;
        EXPECT_FALSE(fs::exists(machine->data_dir() / "journal.json")) << c.case_name;
    }
}

// Unlike the refused /setactive cases, a Balanced plan the machine's state no longer lists is
// dropped. The line says so, the journal is deleted, and the other undos still run, so the 70 %
// minimum is back.
TEST(PowerUndo, APlanNoLongerListedIsDroppedWithALine) {
    const auto machine = boost_machine();
    ASSERT_EQ(machine->invoke({"boost_on", "{}"}).size(), 1u);
    remove_scheme(*machine, balanced_guid);
    EXPECT_EQ(machine->invoke({"boost_off", "{}"}),
              std::vector<std::string>{
                  "ok " + json::array({std::string("power plan: ") + balanced_guid + " no longer exists: " + no_such_scheme})
                              .dump()});
    EXPECT_FALSE(fs::exists(machine->data_dir() / "journal.json"));
    EXPECT_EQ(power_state(*machine)["min_cores_ac"][high_perf_guid], 70);
}

// On this machine exit statuses are 8 bits: sc's 1060 arrives as 36 and
// 1056 as 32, and only sc's own line carries the code.
TEST(ServiceUndo, ReadsTheCodeFromScsOwnLine) {
    {
        // BITS is uninstalled after boost_on paused it, so the revert's sc call fails with 1060.
        const auto machine = boost_machine();
        ASSERT_EQ(machine->invoke({"boost_on", "{}"}).size(), 1u);
        machine->machine().update("services.json", [](json& config) {
            json& services = config["services"];
            for (auto it = services.begin(); it != services.end(); ++it) {
                if ((*it)["name"] == "BITS") {
                    services.erase(it);
                    break;
                }
            }
        });
        // boost_on in the same process must start a new boost. It does so only when the revert
        // left no kept entry; with one, it answers "Boost already active", as the lock test shows.
        const auto lines = machine->invoke({"boost_off", "{}", "boost_on", "{}"});
        ASSERT_EQ(lines.size(), 2u);
        // The line is "BITS: " followed by sc's output joined onto one line.
        EXPECT_EQ(lines[0], "ok " + json::array({"BITS: [SC] EnumQueryServicesStatus:OpenService FAILED 1060: The "
                                                 "specified service does not exist as an installed service."})
                                        .dump())
            << "uninstalled since the boost";
        EXPECT_TRUE(lines[1].starts_with("ok [{")) << lines[1];
    }
    {
        // Someone else starts BITS between the revert's query and its start.
        const auto machine = boost_machine();
        // Snapshot taken before boost_on; the revert that meets 1056 must still restore it
        // exactly.
        const json before = boost_snapshot(*machine);
        ASSERT_EQ(machine->invoke({"boost_on", "{}"}).size(), 1u);
        // The real sc becomes a symlink to the simulator under root/real, and the one in system32
        // is replaced by a script. For "start", the script first starts the service through the
        // real sc, discarding the output, then runs the real sc with the same arguments, which
        // finds the service already running.
        const fs::path real = machine->root() / "real" / "sc.exe";
        fs::create_directories(real.parent_path());
        fs::create_symlink(test::winsim_path(), real);
        fs::remove(machine->machine().system32() / "sc.exe");
        machine->install_script("sc.exe", "if [ \"$1\" = start ]; then \"" + real.string() +
                                              "\" start \"$2\" >/dev/null; fi\nexec \"" + real.string() + "\" \"$@\"\n");
        // The revert treats 1056 as done: no line, and no entry left.
        EXPECT_EQ(machine->invoke({"boost_off", "{}"}), std::vector<std::string>{"ok []"}) << "already running: 1056";
        EXPECT_EQ(boost_snapshot(*machine), before);
        EXPECT_FALSE(fs::exists(machine->data_dir() / "journal.json"));
    }
}

// A step whose changing command has run keeps its entry, whatever fails next.
TEST(BoostSteps, AChangeThatHasRunStaysJournaled) {
    // skip 1 lets the first sc query BITS through, so the hang meets the query that follows sc
    // stop. In both cases the change has already run when the tool hangs.
    const struct {
        const char* case_name;
        json fault;
        // step indexes boost_on's answer: 0 power plan, 1 priority, 2 wuauserv, 3 BITS, 4 core
        // parking, as the expectations in this file show.
        std::size_t step;
        const char* kind;
    } cases[] = {
        {"the query after sc stop hangs", tool_fault("sc", {"query", "BITS"}, "hang", {{"skip", 1}}), 3, "Service"},
        {"-setactive after the new minimum hangs", tool_fault("powercfg", {"-setactive", "SCHEME_CURRENT"}, "hang"), 4,
         "CoreParking"},
    };
    for (const auto& c : cases) {
        const auto machine = boost_machine();
        const json before = boost_snapshot(*machine);
        set_tool_faults(*machine, json::array({c.fault}));
        const auto lines = machine->invoke({"boost_on", "{}"});
        ASSERT_EQ(lines.size(), 1u) << c.case_name;
        const json step = ok_json(lines[0])[c.step];
        EXPECT_FALSE(step["ok"]) << c.case_name << step;
        // Whatever the tool, the detail ends with the timeout text.
        EXPECT_TRUE(step["detail"].get<std::string>().ends_with(timed_out)) << c.case_name << step;
        EXPECT_TRUE(journal_holds(*machine, c.kind)) << c.case_name << journal_json(*machine);

        set_faults(*machine, json::object());
        // A fault-free revert undoes the journaled change, back to the snapshot.
        EXPECT_EQ(machine->invoke({"boost_off", "{}"}), std::vector<std::string>{"ok []"}) << c.case_name;
        EXPECT_EQ(boost_snapshot(*machine), before) << c.case_name;
    }
}

// A change the tool refuses fails its step with the tool's own text; a step
// whose change has run keeps its entry, and boost_off restores exactly.
TEST(BoostSteps, ARefusedChangeFailsItsStepWithTheToolsText) {
    // A null fault means an empty fault list. entry_kept says whether the journal must hold that
    // entry after boost_on.
    const struct {
        const char* case_name;
        bool no_high_performance;
        json fault;
        std::size_t step;
        json expected;
        const char* entry;  // a kind, or a service's name
        bool entry_kept;
    } cases[] = {
        {"a laptop with Balanced only", true, nullptr, 0,
         step_json("power_plan", "High Performance power plan", false, no_such_scheme), "PowerPlan", true},
        {"-setacvalueindex exits 1", false,
         tool_fault("powercfg", {"-setacvalueindex"}, "exit", {{"code", 1}, {"out", "refused\r\n"}}), 4,
         step_json("core_parking", "Unpark CPU cores", false, "refused"), "CoreParking", true},
        {"the first sc query is killed", false, tool_fault("sc", {"query", "wuauserv"}, "killed"), 2,
         step_json("svc_wuauserv", "Pause wuauserv", false, "exit code 137"), "wuauserv", false},
        {"the first sc query exits 1", false, tool_fault("sc", {"query", "wuauserv"}, "exit", {{"code", 1}}), 2,
         step_json("svc_wuauserv", "Pause wuauserv", false, "exit code 1"), "wuauserv", false},
        {"sc stop ends with 0 and the service runs on", false,
         tool_fault("sc", {"stop", "BITS"}, "exit", {{"code", 0}}), 3,
         step_json("svc_BITS", "Pause BITS", false, "still running after it was asked to stop"), "BITS", false},
    };
    for (const auto& c : cases) {
        const auto machine = boost_machine();
        // Removing High Performance before the snapshot makes its absence part of the state the
        // revert must restore.
        if (c.no_high_performance) remove_scheme(*machine, high_perf_guid);
        const json before = boost_snapshot(*machine);
        set_tool_faults(*machine, c.fault.is_null() ? json::array() : json::array({c.fault}));
        const auto lines = machine->invoke({"boost_on", "{}"});
        ASSERT_EQ(lines.size(), 1u) << c.case_name;
        EXPECT_EQ(ok_json(lines[0])[c.step], c.expected) << c.case_name;
        // The sc query cases fail before any change and leave no entry; the refused
        // -setacvalueindex and the missing plan keep theirs.
        EXPECT_EQ(journal_holds(*machine, c.entry), c.entry_kept) << c.case_name << journal_json(*machine);
        if (c.no_high_performance) {
            EXPECT_EQ(power_state(*machine)["active"], balanced_guid);
        }

        set_faults(*machine, json::object());
        EXPECT_EQ(machine->invoke({"boost_off", "{}"}), std::vector<std::string>{"ok []"}) << c.case_name;
        EXPECT_EQ(boost_snapshot(*machine), before) << c.case_name;
    }
}

TEST(BoostSteps, NoChangeWithoutItsOldValue) {
    {
        const auto machine = boost_machine();
        // The read of the old minimum is refused, so the step must fail before writing anything.
        // There is no entry, and both the AC minimum and the hidden flag stay unchanged.
        set_tool_faults(*machine, json::array({tool_fault("powercfg", {"/query", "SCHEME_CURRENT", subgroup, min_cores},
                                                          "exit", {{"code", 1}, {"out", "refused"}})}));
        const json before = power_state(*machine);
        const auto lines = machine->invoke({"boost_on", "{}"});
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(ok_json(lines[0])[4],
                  (json{{"id", "core_parking"}, {"label", "Unpark CPU cores"}, {"ok", false},
                        {"detail", "could not read the current core-parking minimum"}}));
        EXPECT_FALSE(journal_holds(*machine, "CoreParking"));
        EXPECT_EQ(power_state(*machine)["min_cores_ac"], before["min_cores_ac"]);
        EXPECT_EQ(power_state(*machine)["min_cores_hidden"], before["min_cores_hidden"]);
    }
    {
        const auto machine = boost_machine();
        // FiveM.exe already carries a priority value before the boost. The refused read must
        // neither change that value nor journal it, so boost_off afterwards leaves it in place.
        set_priority_value(*machine, "FiveM.exe", "REG_DWORD", "2");
        const json before = ifeo_tree(*machine);
        // refuse names a registry call and the value it must fail for; the step then reports os
        // error 5.
        set_faults(*machine, {{"refuse", {{"reg_query", {"CpuPriorityClass"}}}}});
        const auto lines = machine->invoke({"boost_on", "{}"});
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(ok_json(lines[0])[1]["detail"], "cannot read the old value of FiveM.exe: Access is denied. (os error 5)");
        EXPECT_EQ(ifeo_tree(*machine), before) << "left as it was";
        set_faults(*machine, json::object());
        ASSERT_EQ(machine->invoke({"boost_off", "{}"}).size(), 1u);
        EXPECT_EQ(ifeo_tree(*machine), before) << "the value that existed is still there";
    }
    {
        // The write fails after the step made FiveM.exe's keys: they are
        // journaled, and the revert removes them.
        const auto machine = boost_machine();
        const json before = ifeo_tree(*machine);
        set_faults(*machine, {{"refuse", {{"reg_set", {"CpuPriorityClass"}}}}});
        const auto lines = machine->invoke({"boost_on", "{}"});
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(ok_json(lines[0])[1]["detail"], "FiveM.exe: Access is denied. (os error 5)");
        EXPECT_NE(ifeo_tree(*machine), before);
        EXPECT_TRUE(journal_holds(*machine, "Ifeo"));
        set_faults(*machine, json::object());
        ASSERT_EQ(machine->invoke({"boost_off", "{}"}).size(), 1u);
        EXPECT_EQ(ifeo_tree(*machine), before);
    }
}

// A hung tool is ended at its limit: the revert answers and releases the
// journal's lock, a second instance waiting for it goes on, and a later
// revert restores exactly.
TEST(ToolTimeLimit, AHungToolDoesNotHoldTheRevertOrTheLock) {
    const auto machine = boost_machine();
    const json before = boost_snapshot(*machine);
    ASSERT_EQ(machine->invoke({"boost_on", "{}"}).size(), 1u);
    // times 2 makes only two /setactive runs hang: the first in boost_off, the next in the
    // start-up hook.
    set_tool_faults(*machine, json::array({tool_fault("powercfg", {"/setactive"}, "hang", {{"times", 2}})}));

    test::InvokeSession first(*machine);
    ASSERT_TRUE(first.send("boost_off {}\n"));
    // Waiting until the fault's counter shows the hang has begun ensures the first instance holds
    // the lock before the second starts; without it, the second could simply run first.
    ASSERT_TRUE(test::eventually([&] { return machine->machine().counter("tool_fault_0") >= 1; }));
    test::InvokeSession second(*machine);
    EXPECT_EQ(second.ask("boost_on {}"), "err \"Boost already active\"");  // waited for the lock, then read the kept entry
    const std::string line = plan_kept + powercfg_hung;
    // This is read after the second instance has answered, so the first command had been ended at
    // its limit while the other waited.
    EXPECT_EQ(first.answer(), "ok " + json::array({line, parking_hung}).dump());

    // The start-up hook meets the same hang and still lets the page in.
    EXPECT_EQ(machine->invoke({"--setup-hook", "boost_status", "{}"}).at(0), "warn " + json(line).dump());

    // Without faults, the kept entries are undone and the snapshot matches.
    set_faults(*machine, json::object());
    EXPECT_EQ(machine->invoke({"boost_off", "{}"}), std::vector<std::string>{"ok []"});
    EXPECT_EQ(boost_snapshot(*machine), before);
}

// Every powercfg run hangs: each command waits for its first run only, and
// its later powercfg runs fail at once with the same text. The next command
// tries again.
TEST(ToolTimeLimit, AHungPowercfgCostsEachCommandOneLimit) {
    const auto machine = boost_machine();
    const json before = boost_snapshot(*machine);
    const json every_powercfg_run_hangs = json::array({tool_fault("powercfg", json::array(), "hang")});
    // Counts runs that met fault 0. set_faults does not reset it, as the totals below show.
    const auto hung_runs = [&] { return machine->machine().counter("tool_fault_0"); };

    set_tool_faults(*machine, every_powercfg_run_hangs);
    const auto on = machine->invoke({"boost_on", "{}"});
    ASSERT_EQ(on.size(), 1u);
    // Only one hang, although both the power plan and core parking run powercfg: the later run
    // fails at once with the same text.
    EXPECT_EQ(hung_runs(), 1u);
    const json steps = ok_json(on[0]);
    EXPECT_EQ(steps[0], step_json("power_plan", "High Performance power plan", false, powercfg_hung));
    EXPECT_EQ(steps[4], step_json("core_parking", "Unpark CPU cores", false, powercfg_hung));
    // The service steps do not use powercfg, and they succeed.
    EXPECT_TRUE(steps[2]["ok"].get<bool>() && steps[3]["ok"].get<bool>()) << steps;

    set_faults(*machine, json::object());
    // boost_off clears the first boost and boost_on starts a fresh one, so the next reverts have
    // entries to keep.
    ASSERT_EQ(machine->invoke({"boost_off", "{}", "boost_on", "{}"}).at(0), "ok []");
    set_tool_faults(*machine, every_powercfg_run_hangs);
    // Two commands in one process: the second waits for a limit of its own.
    const std::string kept_lines = "ok " + json::array({plan_kept + powercfg_hung, parking_hung}).dump();
    EXPECT_EQ(machine->invoke({"boost_off", "{}", "boost_off", "{}"}), (std::vector<std::string>{kept_lines, kept_lines}));
    // One hang from boost_on plus one per boost_off: 1 + 2 = 3.
    EXPECT_EQ(hung_runs(), 3u);
    EXPECT_EQ(machine->invoke({"--setup-hook"}),
              (std::vector<std::string>{"warn " + json(plan_kept + powercfg_hung).dump(), "warn " + json(parking_hung).dump()}));
    // The hook is one more command, so one more hang: 4.
    EXPECT_EQ(hung_runs(), 4u);

    set_faults(*machine, json::object());
    EXPECT_EQ(machine->invoke({"boost_off", "{}"}), std::vector<std::string>{"ok []"});
    EXPECT_EQ(boost_snapshot(*machine), before);
}

// The simulated machine's own state cannot be written: the tool (or the
// registry call) fails, and the step says why.
TEST(SimulatedMachine, AStateFileThatCannotBeWrittenFailsTheChange) {
    // The simulator's text when a state file cannot be written, passed through into each step's
    // detail.
    const std::string denied = "Access is denied. (os error 5)";
    const struct {
        const char* file;
        std::size_t step;
        json expected;
    } cases[] = {
        {"registry.json", 1, step_json("priority", "High CPU priority for FiveM", false, "FiveM.exe: " + denied)},
        {"power.json", 0,
         step_json("power_plan", "High Performance power plan", false, "powercfg: cannot write power.json: " + denied)},
        {"services.json", 2, step_json("svc_wuauserv", "Pause wuauserv", false, "sc: cannot write services.json: " + denied)},
    };
    for (const auto& c : cases) {
        const auto machine = boost_machine();
        const json before = boost_snapshot(*machine);
        {
            // Held in its own scope, so fixed is destroyed before the revert, which must then
            // succeed.
            const test::UnreplaceableFile fixed(machine->root() / c.file);
            // GTEST_SKIP returns from the test, so the remaining files are not tried either.
            if (!fixed.is_set()) GTEST_SKIP() << "no immutable flag on this file system";
            const auto lines = machine->invoke({"boost_on", "{}"});
            ASSERT_EQ(lines.size(), 1u) << c.file;
            EXPECT_EQ(ok_json(lines[0])[c.step], c.expected) << c.file;
        }
        EXPECT_EQ(machine->invoke({"boost_off", "{}"}), std::vector<std::string>{"ok []"}) << c.file;
        EXPECT_EQ(boost_snapshot(*machine), before) << c.file;
    }
}

}  // namespace
}  // namespace norvik::boost
