// The machine's state files: locked, atomic, tolerant of broken content.
#include "../support/test_machine.hpp"
#include "../support/unreplaceable_file.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace {

namespace fs = std::filesystem;
using norvik::sim::Machine;
using norvik::test::TempDir;

TEST(Machine, LoadGivesNullForMissingAndBrokenFiles) {
    TempDir dir;
    const Machine machine(dir.path());
    EXPECT_TRUE(machine.load("absent.json").is_null());
    // Each of these gives null: empty text, an unclosed object, a valid value followed by more
    // text, and bytes that are not UTF-8.
    for (const char* broken : {"", "{", "{\"a\":1} trailing", "\xFF\xFE"}) {
        norvik::test::write_file(dir.path() / "broken.json", broken);
        EXPECT_TRUE(machine.load("broken.json").is_null()) << broken;
    }
    // machine.json holds an array instead of an object, yet is_admin gives false and settings
    // still yields an object.
    norvik::test::write_file(dir.path() / "machine.json", "[1,2]");
    EXPECT_FALSE(machine.is_admin());
    EXPECT_TRUE(machine.settings().is_object());
}

TEST(Machine, StoreReplacesTheFileAndLeavesNoTemporaryBehind) {
    TempDir dir;
    const Machine machine(dir.path());
    ASSERT_TRUE(machine.store("state.json", {{"a", 1}}));
    // Each store replaces the whole file, so "a" from the first store is gone.
    ASSERT_TRUE(machine.store("state.json", {{"b", "\xC3\xA9"}}));
    EXPECT_EQ(machine.load("state.json"), (nlohmann::json{{"b", "\xC3\xA9"}}));
    // Invalid UTF-8 in a text does not stop the write.
    ASSERT_TRUE(machine.store("state.json", {{"c", "bad \xFF"}}));
    // The invalid byte comes back replaced by a valid UTF-8 sequence rather than kept raw.
    EXPECT_EQ(machine.load("state.json")["c"], "bad \xEF\xBF\xBD");
    // Only state.json and the .lock file may remain: store leaves no temporary beside the file.
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "state.json" || name == ".lock") << name;
    }
}

TEST(Machine, CountersCountEveryBumpFromConcurrentThreads) {
    TempDir dir;
    const Machine machine(dir.path());
    EXPECT_EQ(machine.counter("tool_runs"), 0u);
    std::vector<std::thread> threads;
    // Four threads bump 50 times each; reaching exactly 200 shows that no bump is lost when they
    // overlap.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) machine.bump_counter("tool_runs");
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(machine.counter("tool_runs"), 200u);
    // bump_counter returns the new value, so a counter that is not yet stored goes from 0 to 1.
    EXPECT_EQ(machine.bump_counter("other"), 1u);
    // A stored value that is not a number counts as 0, so the next bump returns 1 instead of
    // failing.
    norvik::test::write_file(dir.path() / "counters.json", "{\"tool_runs\":\"x\"}");
    EXPECT_EQ(machine.bump_counter("tool_runs"), 1u);
}

TEST(Machine, UpdateMayCallTheMachineAgainInsideTheLock) {
    TempDir dir;
    const Machine machine(dir.path());
    // The callback runs while update holds the lock, yet the bump_counter and counter calls inside
    // it must complete. The callback's return value becomes update's result, here 1.
    const auto seen = machine.update("state.json", [&](nlohmann::json& state) {
        state = {{"runs", machine.bump_counter("nested")}};
        return machine.counter("nested");
    });
    EXPECT_EQ(seen, 1u);
    EXPECT_EQ(machine.load("state.json")["runs"], 1);
}

// A tool whose state cannot be written must not report its change as made;
// one that changes nothing (a query) writes nothing and works on.
TEST(Machine, AnUpdateThatCannotStoreFailsAndOneThatChangesNothingStoresNothing) {
    TempDir dir;
    const Machine machine(dir.path());
    ASSERT_TRUE(machine.store("state.json", {{"a", 1}}));
    const norvik::test::UnreplaceableFile fixed(dir.path() / "state.json");
    // The test is skipped where the file system gives the file no immutable flag.
    if (!fixed.is_set()) GTEST_SKIP() << "no immutable flag on this file system";
    const auto changed = machine.update("state.json", [](nlohmann::json& state) {
        state["a"] = 2;
        return 7;
    });
    ASSERT_FALSE(changed);
    // The changing update fails with access_denied, and its callback's 7 is not returned.
    EXPECT_EQ(changed.error().code, norvik::platform::win_error::access_denied) << changed.error().text;
    EXPECT_FALSE(machine.store("state.json", {{"a", 3}}));
    EXPECT_EQ(machine.load("state.json"), (nlohmann::json{{"a", 1}}));
    // A callback taking const json succeeds on the immutable file and returns 1, since nothing
    // changed and nothing is written.
    EXPECT_EQ(machine.update("state.json", [](const nlohmann::json& state) { return state["a"].get<int>(); }), 1);
}

TEST(Machine, ToolRunsAreLoggedOneJsonLineEach) {
    TempDir dir;
    const Machine machine(dir.path());
    machine.log_tool_run("sc", {"stop", "SysMain"}, 0);
    machine.log_tool_run("cmd", {"/c", "bad \xFF"}, 1);
    // Each run becomes one JSON object per line, keyed tool, args and exit_code in that order. An
    // invalid byte in an argument is replaced, not rejected.
    EXPECT_EQ(norvik::test::read_file(dir.path() / "tools.log"),
              "{\"tool\":\"sc\",\"args\":[\"stop\",\"SysMain\"],\"exit_code\":0}\n"
              "{\"tool\":\"cmd\",\"args\":[\"/c\",\"bad \xEF\xBF\xBD\"],\"exit_code\":1}\n");
}

TEST(Machine, FromEnvNeedsAMachineFolder) {
    TempDir dir;
    ::setenv("NORVIK_MACHINE", dir.path().c_str(), 1);
    // The folder alone is not enough: from_env needs it to hold machine.json.
    EXPECT_FALSE(Machine::from_env());
    norvik::test::write_file(dir.path() / "machine.json", "{}");
    auto machine = Machine::from_env();
    ASSERT_TRUE(machine);
    EXPECT_EQ(machine->root(), dir.path());
    ::unsetenv("NORVIK_MACHINE");
    // With the variable unset, there is no machine at all, and later tests in this process do not
    // pick up the temporary folder.
    EXPECT_FALSE(Machine::from_env());
}

}  // namespace
