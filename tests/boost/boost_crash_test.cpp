// The process dies at every tool run of boost_on, and at every tool run,
// registry write and journal write of a revert (boost_off or the start-up
// hook), before and after the work; the next start's setup hook must bring
// the machine back to where it was before the boost. The revert also starts
// from a journal cut before its closing bracket, whose bytes must be kept.
#include "boost_machine.hpp"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>

namespace norvik::boost {
namespace {

using nlohmann::json;
using namespace testing_support;

// The demo machine as an administrator's, with a GTAProcess executable to
// find, an existing CpuPriorityClass on FiveM.exe and a core-parking minimum
// that the boost visibly changes.
std::unique_ptr<test::TestMachine> crash_machine() {
    auto machine = std::make_unique<test::TestMachine>(std::vector<std::string>{"--demo", "--admin"});
    const std::string app = machine->machine().settings()["env"]["LOCALAPPDATA"].get<std::string>() + "/FiveM/FiveM.app";
    test::write_file(std::filesystem::path(app) / "game" / "FiveM_b3095_GTAProcess.exe", "MZ");
    set_priority_value(*machine, "FiveM.exe", "REG_DWORD", "2");
    set_min_cores_of(*machine, balanced_guid, 40);
    set_min_cores_of(*machine, high_perf_guid, 70);
    return machine;
}

struct KillPoint {
    std::uint64_t run;
    const char* when;
};

struct Outcome {
    int boost_exit = 0;
    std::string tool;  // the run the process died at
    json before;
    json after;
    json journal_at_kill;
    bool journal_left = false;
};

Outcome crash_and_recover(const test::TestMachine& machine, const KillPoint& point) {
    Outcome outcome;
    outcome.before = boost_snapshot(machine);
    set_faults(machine, {{"kill_at_tool_run", point.run}, {"kill_when", point.when}});
    outcome.boost_exit = machine.invoke_run({"boost_on", "{}"}).exit_code;
    outcome.journal_at_kill = journal_json(machine);
    const auto runs = tool_runs(machine);
    if (point.when == std::string("after") && !runs.empty()) outcome.tool = runs.back();
    set_faults(machine, json::object());
    machine.invoke_run({"--setup-hook"});
    outcome.after = boost_snapshot(machine);
    outcome.journal_left = std::filesystem::exists(machine.data_dir() / "journal.json");
    return outcome;
}

const char* const fivem_entry =
    R"({"kind":"Ifeo","exe":"FiveM.exe","old":2,"old_type":4,"old_data":"02000000","key_existed":true,"perf_options_existed":true})";
const char* const gta_entry =
    R"({"kind":"Ifeo","exe":"FiveM_b3095_GTAProcess.exe","old":null,"key_existed":false,"perf_options_existed":false})";

bool contains(const json& journal, const json& entry) {
    if (!journal.is_array()) return false;
    for (const json& e : journal) {
        if (e == entry) return true;
    }
    return false;
}

// What journal.json must already hold when the given tool run starts: the
// undo of the change it makes, and of every change made since the last run.
std::vector<json> undo_entries_before(const std::string& tool_run) {
    if (tool_run == std::string("powercfg /setactive ") + high_perf_guid) {
        return {{{"kind", "PowerPlan"}, {"old_guid", balanced_guid}}};
    }
    if (tool_run == "sc query wuauserv") {  // the first run after the priority step
        return {json::parse(fivem_entry), json::parse(gta_entry)};
    }
    for (const char* service : {"wuauserv", "BITS"}) {
        if (tool_run == std::string("sc stop ") + service) {
            return {{{"kind", "Service"}, {"name", service}, {"was_running", true}}};
        }
    }
    if (tool_run.starts_with("powercfg -attributes")) {
        return {{{"kind", "CoreParking"}, {"old_min_percent", 70}, {"scheme", high_perf_guid}, {"was_hidden", true}}};
    }
    return {};
}

void kill_every_tool_run_of_the_boost(const char* when) {
    // The tools one boost runs on this machine, in order.
    std::uint64_t tool_count = 0;
    std::vector<std::string> reference_runs;
    {
        const auto reference = crash_machine();
        ASSERT_EQ(reference->invoke({"boost_on", "{}"}).size(), 1u);
        tool_count = reference->machine().counter("tool_runs");
        reference_runs = tool_runs(*reference);
        const auto journal = journal_json(*reference);
        ASSERT_EQ(journal.size(), 6u);  // PowerPlan, two Ifeo, two Service, CoreParking
        EXPECT_EQ(journal[1], json::parse(fivem_entry));
    }
    ASSERT_GE(tool_count, 13u);
    ASSERT_EQ(reference_runs.size(), tool_count);

    std::vector<KillPoint> points;
    for (std::uint64_t run = 1; run <= tool_count; ++run) points.push_back({run, when});
    // Machines are made one after the other (each sets NORVIK_MACHINE in this
    // process); the crashes then run side by side.
    std::vector<std::unique_ptr<test::TestMachine>> machines;
    for (std::size_t i = 0; i < points.size(); ++i) machines.push_back(crash_machine());
    std::vector<std::future<Outcome>> outcomes;
    const std::size_t parallel = std::max(4u, std::thread::hardware_concurrency());
    std::vector<Outcome> results(points.size());
    for (std::size_t start = 0; start < points.size(); start += parallel) {
        outcomes.clear();
        for (std::size_t i = start; i < std::min(points.size(), start + parallel); ++i) {
            outcomes.push_back(std::async(std::launch::async, crash_and_recover, std::cref(*machines[i]), points[i]));
        }
        for (std::size_t i = 0; i < outcomes.size(); ++i) results[start + i] = outcomes[i].get();
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Outcome& o = results[i];
        SCOPED_TRACE(testing::Message() << "kill " << points[i].when << " tool run " << points[i].run << " "
                                        << o.tool);
        EXPECT_EQ(o.boost_exit, -9);
        EXPECT_EQ(o.after, o.before);
        EXPECT_FALSE(o.journal_left);
        if (points[i].when == std::string("before")) {
            const std::string& next = reference_runs[points[i].run - 1];
            for (const json& entry : undo_entries_before(next)) {
                EXPECT_TRUE(contains(o.journal_at_kill, entry)) << next << " with " << o.journal_at_kill;
            }
        }
    }
    while (!machines.empty()) machines.pop_back();  // restores NORVIK_MACHINE in reverse order
}

TEST(BoostCrash, BoostKilledBeforeAToolRunIsUndoneByTheNextStart) { kill_every_tool_run_of_the_boost("before"); }

TEST(BoostCrash, BoostKilledAfterAToolRunIsUndoneByTheNextStart) { kill_every_tool_run_of_the_boost("after"); }

// ---- kills during a revert ------------------------------------------------

enum class Revert { boost_off, setup_hook };

struct RevertKill {
    Revert path;
    const char* fault;  // "kill_at_tool_run" or "kill_at_write"
    std::uint64_t n;    // the nth of the revert's own
    const char* when;
};

std::vector<std::string> revert_args(Revert path) {
    return path == Revert::boost_off ? std::vector<std::string>{"boost_off", "{}"}
                                     : std::vector<std::string>{"--setup-hook"};
}

struct RevertOutcome {
    int revert_exit = 0;
    json after;
    bool journal_left = false;
    std::string first_damaged_copy;  // journal.damaged-1.json, when there is one
};

enum class Journal { whole, cut };

// The state files and the journal of one boosted crash machine, with its
// snapshot from before the boost: every kill machine starts from a copy, so
// the boost runs once.
struct BoostedState {
    json before;
    std::vector<std::pair<std::string, json>> files;
    std::string journal;
};

BoostedState boosted_state(Journal journal = Journal::whole) {
    const auto machine = crash_machine();
    BoostedState state;
    state.before = boost_snapshot(*machine);
    EXPECT_EQ(machine->invoke({"boost_on", "{}"}).size(), 1u);
    for (const char* file : {"registry.json", "power.json", "services.json"}) {
        state.files.emplace_back(file, machine->machine().load(file));
    }
    state.journal = test::read_file(machine->data_dir() / "journal.json");
    // Every entry stays whole: all of them can still be read and reverted.
    if (journal == Journal::cut) state.journal.resize(state.journal.rfind(']'));
    return state;
}

void copy_boosted(const test::TestMachine& machine, const BoostedState& state) {
    for (const auto& [file, content] : state.files) machine.machine().store(file, content);
    test::write_file(machine.data_dir() / "journal.json", state.journal);
}

// Kills the revert of the boosted machine at the point, then starts again.
RevertOutcome kill_revert_and_recover(const test::TestMachine& machine, const RevertKill& point) {
    RevertOutcome outcome;
    const std::uint64_t tools_so_far = machine.machine().counter("tool_runs");
    const bool tool = point.fault == std::string("kill_at_tool_run");
    set_faults(machine, {{point.fault, tool ? tools_so_far + point.n : point.n}, {"kill_when", point.when}});
    outcome.revert_exit = machine.invoke_run(revert_args(point.path)).exit_code;
    set_faults(machine, json::object());
    machine.invoke_run({"--setup-hook"});
    outcome.after = boost_snapshot(machine);
    outcome.journal_left = std::filesystem::exists(machine.data_dir() / "journal.json");
    const auto copy = machine.data_dir() / "journal.damaged-1.json";
    if (std::filesystem::exists(copy)) outcome.first_damaged_copy = test::read_file(copy);
    return outcome;
}

// How many tool runs and writes a whole revert makes on a boosted machine.
std::pair<std::uint64_t, std::uint64_t> revert_counts(Revert path, const BoostedState& state) {
    const auto machine = crash_machine();
    copy_boosted(*machine, state);
    const std::uint64_t tools_before = machine->machine().counter("tool_runs");
    set_faults(*machine, {{"kill_at_write", 1000000}, {"kill_when", "before"}});  // counts writes
    EXPECT_EQ(machine->invoke_run(revert_args(path)).exit_code, 0);
    EXPECT_FALSE(std::filesystem::exists(machine->data_dir() / "journal.json"));
    EXPECT_EQ(boost_snapshot(*machine), state.before);
    return {machine->machine().counter("tool_runs") - tools_before, machine->machine().counter("writes")};
}

void kill_every_point_of_the_revert(Revert path, const std::string& fault, Journal journal = Journal::whole) {
    const BoostedState state = boosted_state(journal);
    const auto [tools, writes] = revert_counts(path, state);
    // Power plan, two service queries and starts, core parking and its attribute.
    EXPECT_GE(tools, 8u);
    // The priority value, the removal of a value and two keys, the journal's removal.
    EXPECT_GE(writes, 5u);
    std::vector<RevertKill> points;
    const bool tool = fault == "kill_at_tool_run";
    for (const char* when : {"before", "after"}) {
        for (std::uint64_t n = 1; n <= (tool ? tools : writes); ++n) {
            points.push_back({path, tool ? "kill_at_tool_run" : "kill_at_write", n, when});
        }
    }
    std::vector<std::unique_ptr<test::TestMachine>> machines;
    for (std::size_t i = 0; i < points.size(); ++i) {
        machines.push_back(crash_machine());
        copy_boosted(*machines.back(), state);
    }
    std::vector<RevertOutcome> results(points.size());
    const std::size_t parallel = std::max(4u, std::thread::hardware_concurrency());
    for (std::size_t start = 0; start < points.size(); start += parallel) {
        std::vector<std::future<RevertOutcome>> outcomes;
        for (std::size_t i = start; i < std::min(points.size(), start + parallel); ++i) {
            outcomes.push_back(
                std::async(std::launch::async, kill_revert_and_recover, std::cref(*machines[i]), points[i]));
        }
        for (std::size_t i = 0; i < outcomes.size(); ++i) results[start + i] = outcomes[i].get();
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        const RevertOutcome& o = results[i];
        SCOPED_TRACE(testing::Message() << "killed " << points[i].when << " " << points[i].fault << " "
                                        << points[i].n);
        EXPECT_EQ(o.revert_exit, -9);
        EXPECT_EQ(o.after, state.before);
        EXPECT_FALSE(o.journal_left);
        EXPECT_EQ(o.first_damaged_copy, journal == Journal::cut ? state.journal : "");
    }
    while (!machines.empty()) machines.pop_back();
}

// One test per path and kind of kill point, so that each stays short.
TEST(BoostCrash, BoostOffKilledAtAToolRunIsFinishedByTheNextStart) {
    kill_every_point_of_the_revert(Revert::boost_off, "kill_at_tool_run");
}

TEST(BoostCrash, BoostOffKilledAtAWriteIsFinishedByTheNextStart) {
    kill_every_point_of_the_revert(Revert::boost_off, "kill_at_write");
}

TEST(BoostCrash, BoostOffOfACutJournalKilledAtAToolRunIsFinishedByTheNextStart) {
    kill_every_point_of_the_revert(Revert::boost_off, "kill_at_tool_run", Journal::cut);
}

TEST(BoostCrash, BoostOffOfACutJournalKilledAtAWriteIsFinishedByTheNextStart) {
    kill_every_point_of_the_revert(Revert::boost_off, "kill_at_write", Journal::cut);
}

TEST(BoostCrash, StartUpRevertKilledAtAToolRunIsFinishedByTheNextStart) {
    kill_every_point_of_the_revert(Revert::setup_hook, "kill_at_tool_run");
}

TEST(BoostCrash, StartUpRevertKilledAtAWriteIsFinishedByTheNextStart) {
    kill_every_point_of_the_revert(Revert::setup_hook, "kill_at_write");
}

}  // namespace
}  // namespace norvik::boost
