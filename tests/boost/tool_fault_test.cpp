// The boost and its revert against tools that refuse, die or hang
// (winsim's tool faults) and a registry that refuses a read or a write.
#include "boost_machine.hpp"

#include "../support/eventually.hpp"
#include "../support/invoke_session.hpp"

#include <gtest/gtest.h>

namespace norvik::boost {
namespace {

using nlohmann::json;
using namespace testing_support;
namespace fs = std::filesystem;

constexpr const char* subgroup = "54533251-82be-4824-96c1-47b60b740d00";
constexpr const char* min_cores = "0cc5b647-c1df-4637-891a-dec35c318583";
constexpr unsigned limit_ms = 3000;
const std::string timed_out = "did not finish within 3 s and was ended";
const std::string kept = ", kept for the next try: ";

json tool_fault(const char* tool, const json& args, const char* effect, const json& more = json::object()) {
    json fault = {{"tool", tool}, {"args", args}, {"effect", effect}};
    fault.update(more);
    return fault;
}

void set_tool_faults(const test::TestMachine& machine, const json& faults) {
    set_faults(machine, {{"tool_time_limit_ms", limit_ms}, {"tool_faults", faults}});
}

std::unique_ptr<test::TestMachine> boost_machine() {
    auto machine = std::make_unique<test::TestMachine>(std::vector<std::string>{"--demo", "--admin"});
    set_min_cores_of(*machine, high_perf_guid, 70);
    return machine;
}

bool journal_holds(const test::TestMachine& machine, const char* kind) {
    const json journal = journal_json(machine);
    if (!journal.is_array()) return false;
    for (const json& entry : journal) {
        if (entry["kind"] == kind) return true;
    }
    return false;
}

TEST(PowerUndo, ATransientFailureKeepsTheEntryUntilALaterRevertSucceeds) {
    const std::string plan = std::string("power plan: not yet back to Balanced (") + balanced_guid + ")" + kept;
    const std::string minimum = "core parking: minimum of 70 % not yet restored" + kept;
    const struct {
        const char* case_name;
        json fault;
        const char* kind;
        std::string line;
    } cases[] = {
        {"old plan, killed", tool_fault("powercfg", {"/setactive", balanced_guid}, "killed"), "PowerPlan",
         plan + "exit code 137"},
        {"old plan, exit 1", tool_fault("powercfg", {"/setactive"}, "exit", {{"code", 1}, {"out", "busy\r\n"}}),
         "PowerPlan", plan + "busy"},
        {"old plan, hung", tool_fault("powercfg", {"/setactive"}, "hang"), "PowerPlan", plan + "powercfg " + timed_out},
        {"old minimum, exit 1", tool_fault("powercfg", {"-setacvalueindex"}, "exit", {{"code", 1}}), "CoreParking",
         minimum + "exit code 1"},
        {"old minimum, killed", tool_fault("powercfg", {"-setacvalueindex"}, "killed"), "CoreParking",
         minimum + "exit code 137"},
        {"minimum made effective, hung", tool_fault("powercfg", {"-setactive", "SCHEME_CURRENT"}, "hang"),
         "CoreParking", minimum + "powercfg " + timed_out},
        {"hidden again, exit 1", tool_fault("powercfg", {"-attributes"}, "exit", {{"code", 1}, {"out", "no"}}),
         "CoreParking", "core parking: setting not yet hidden again" + kept + "no"},
    };
    for (const auto& c : cases) {
        const auto machine = boost_machine();
        const json before = boost_snapshot(*machine);
        ASSERT_EQ(machine->invoke({"boost_on", "{}"}).size(), 1u);
        set_tool_faults(*machine, json::array({c.fault}));
        const auto first = machine->invoke({"boost_off", "{}", "boost_status", "{}"});
        ASSERT_EQ(first.size(), 2u) << c.case_name;
        EXPECT_EQ(first[0], "ok " + json::array({c.line}).dump()) << c.case_name;
        EXPECT_TRUE(ok_json(first[1])["active"]) << c.case_name;
        EXPECT_TRUE(journal_holds(*machine, c.kind)) << c.case_name << journal_json(*machine);

        set_faults(*machine, json::object());
        EXPECT_EQ(machine->invoke({"boost_off", "{}"}), std::vector<std::string>{"ok []"}) << c.case_name;
        EXPECT_EQ(boost_snapshot(*machine), before) << c.case_name;
        EXPECT_FALSE(fs::exists(machine->data_dir() / "journal.json")) << c.case_name;
    }
}

TEST(PowerUndo, APlanNoLongerListedIsDroppedWithALine) {
    const auto machine = boost_machine();
    ASSERT_EQ(machine->invoke({"boost_on", "{}"}).size(), 1u);
    machine->machine().update("power.json", [](json& power) {
        json& schemes = power["schemes"];
        for (auto it = schemes.begin(); it != schemes.end(); ++it) {
            if ((*it)["guid"] == balanced_guid) {
                schemes.erase(it);
                break;
            }
        }
    });
    EXPECT_EQ(machine->invoke({"boost_off", "{}"}),
              std::vector<std::string>{"ok " + json::array({std::string("power plan: ") + balanced_guid +
                                                            " no longer exists: Unable to set the active power scheme. "
                                                            "The power scheme, subgroup or setting specified does not exist."})
                                                   .dump()});
    EXPECT_FALSE(fs::exists(machine->data_dir() / "journal.json"));
    EXPECT_EQ(power_state(*machine)["min_cores_ac"][high_perf_guid], 70);
}

// On this machine exit statuses are 8 bits: sc's 1060 arrives as 36 and
// 1056 as 32, and only sc's own line carries the code.
TEST(ServiceUndo, ReadsTheCodeFromScsOwnLine) {
    {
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
        const auto lines = machine->invoke({"boost_off", "{}", "boost_on", "{}"});
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], "ok " + json::array({"BITS: [SC] EnumQueryServicesStatus:OpenService FAILED 1060: The "
                                                 "specified service does not exist as an installed service."})
                                        .dump())
            << "uninstalled since the boost";
        EXPECT_TRUE(lines[1].starts_with("ok [{")) << lines[1];
    }
    {
        // Someone else starts BITS between the revert's query and its start.
        const auto machine = boost_machine();
        const json before = boost_snapshot(*machine);
        ASSERT_EQ(machine->invoke({"boost_on", "{}"}).size(), 1u);
        const fs::path real = machine->root() / "real" / "sc.exe";
        fs::create_directories(real.parent_path());
        fs::create_symlink(test::winsim_path(), real);
        fs::remove(machine->machine().system32() / "sc.exe");
        machine->install_script("sc.exe", "if [ \"$1\" = start ]; then \"" + real.string() +
                                              "\" start \"$2\" >/dev/null; fi\nexec \"" + real.string() + "\" \"$@\"\n");
        EXPECT_EQ(machine->invoke({"boost_off", "{}"}), std::vector<std::string>{"ok []"}) << "already running: 1056";
        EXPECT_EQ(boost_snapshot(*machine), before);
        EXPECT_FALSE(fs::exists(machine->data_dir() / "journal.json"));
    }
}

// A step whose changing command has run keeps its entry, whatever fails next.
TEST(BoostSteps, AChangeThatHasRunStaysJournaled) {
    const struct {
        const char* case_name;
        json fault;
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
        EXPECT_TRUE(step["detail"].get<std::string>().ends_with(timed_out)) << c.case_name << step;
        EXPECT_TRUE(journal_holds(*machine, c.kind)) << c.case_name << journal_json(*machine);

        set_faults(*machine, json::object());
        EXPECT_EQ(machine->invoke({"boost_off", "{}"}), std::vector<std::string>{"ok []"}) << c.case_name;
        EXPECT_EQ(boost_snapshot(*machine), before) << c.case_name;
    }
}

TEST(BoostSteps, NoChangeWithoutItsOldValue) {
    {
        const auto machine = boost_machine();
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
        set_priority_value(*machine, "FiveM.exe", "REG_DWORD", "2");
        const json before = ifeo_tree(*machine);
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
    set_tool_faults(*machine, json::array({tool_fault("powercfg", {"/setactive"}, "hang", {{"times", 2}})}));

    test::InvokeSession first(*machine);
    ASSERT_TRUE(first.send("boost_off {}\n"));
    ASSERT_TRUE(test::eventually([&] { return machine->machine().counter("tool_fault_0") >= 1; }));
    test::InvokeSession second(*machine);
    EXPECT_EQ(second.ask("boost_on {}"), "err \"Boost already active\"");  // waited for the lock, then read the kept entry
    const std::string line = std::string("power plan: not yet back to Balanced (") + balanced_guid + ")" + kept + "powercfg " + timed_out;
    EXPECT_EQ(first.answer(), "ok " + json::array({line}).dump());

    // The start-up hook meets the same hang and still lets the page in.
    EXPECT_EQ(machine->invoke({"--setup-hook", "boost_status", "{}"}).at(0), "warn " + json(line).dump());

    set_faults(*machine, json::object());
    EXPECT_EQ(machine->invoke({"boost_off", "{}"}), std::vector<std::string>{"ok []"});
    EXPECT_EQ(boost_snapshot(*machine), before);
}

}  // namespace
}  // namespace norvik::boost
