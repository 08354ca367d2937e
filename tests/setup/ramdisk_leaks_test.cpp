// No RAM disk stays attached that the settings store does not name: failed
// and killed enables, a disable killed after its detach, a failed detach, a
// damaged store.
#include "setup_fixture.hpp"

#include "common/session_store.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace norvik::setup {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using norvik::test::read_file;
using norvik::test::write_file;
using test::TestMachine;

// Each vector holds a command name and its JSON argument, the form invoke takes.
const std::vector<std::string> enable{"ramdisk_enable", "{}"};
const std::vector<std::string> disable{"ramdisk_disable", "{}"};

// Reads the simulated machine's ramdisks.json, whose keys are drive letters. Anything that is not
// an object, such as a missing file, gives no letters.
std::vector<std::string> attached_disks(const TestMachine& machine) {
    std::vector<std::string> letters;
    const json disks = machine.machine().load("ramdisks.json");
    if (disks.is_object()) {
        for (const auto& [letter, disk] : disks.items()) letters.push_back(letter);
    }
    return letters;
}

// Attached disks at a letter the store does not hold.
std::vector<std::string> unrecorded_disks(const TestMachine& machine) {
    // Only the first character of the stored letter is compared. Every attached disk counts as
    // unrecorded when no letter is stored.
    const auto stored = session_get("ramdisk_letter");
    std::vector<std::string> unrecorded;
    for (const std::string& letter : attached_disks(machine)) {
        if (!stored || stored->substr(0, 1) != letter) unrecorded.push_back(letter);
    }
    return unrecorded;
}

fs::path server_cache_of(const TestMachine& machine) {
    return test::demo_paths(machine).app_dir / "data" / "server-cache";
}

// Replaces the whole faults object, so passing an empty object clears every fault.
void set_faults(const TestMachine& machine, const json& faults) {
    machine.machine().update("machine.json", [&](json& settings) { settings["faults"] = faults; });
}

// Enabled on one disk: the store's letter, the junction to its folder.
void expect_enabled_on_one_disk(const TestMachine& machine) {
    // Exactly one disk must be attached, and its letter is the one stored.
    const std::vector<std::string> disks = attached_disks(machine);
    ASSERT_EQ(disks.size(), 1u);
    EXPECT_EQ(session_get("ramdisk_letter"), disks[0]);
    EXPECT_EQ(session_get("ramdisk"), "1");
    EXPECT_EQ(fs::read_symlink(server_cache_of(machine)), machine.machine().drive(disks[0][0]) / "NorvikCache");
}

TEST(RamDiskLeaks, UndeletableCacheFileFailsEnablesWithoutADiskLeft) {
    TestMachine machine;
    const fs::path held = server_cache_of(machine) / "held";
    test::share_with_everybody(machine);
    write_file(held / "resource.rpf", "in use");
    // Removing write permission from the folder makes the file inside it impossible to delete, so
    // the enable cannot clear the cache.
    const auto no_write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    fs::permissions(held, no_write, fs::perm_options::remove);

    // Three attempts show that each failure detaches its disk, so no disks pile up across retries.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        const test::ProgramRun run = test::invoke_unprivileged(machine, enable);
        EXPECT_TRUE(run.out.starts_with("err ")) << attempt << ": " << run.out << run.err;
        EXPECT_EQ(attached_disks(machine), std::vector<std::string>{}) << attempt << ": detached again";
    }
    EXPECT_EQ(read_file(held / "resource.rpf"), "in use");

    // With write permission back, the same enable succeeds on R.
    fs::permissions(held, no_write, fs::perm_options::add);
    EXPECT_EQ(test::invoke_unprivileged(machine, enable).out, "ok null\n");
    expect_enabled_on_one_disk(machine);
    EXPECT_EQ(session_get("ramdisk_letter"), "R");
}

// The points where a kill can end an enable: each tool run and each write,
// before and after it.
struct KillPoint {
    const char* fault;
    std::uint64_t n;
    const char* when;
};

std::vector<KillPoint> kill_points_of_an_enable() {
    // A kill point far beyond any real write lets the reference enable finish. Its counters then
    // give how many tool runs and writes one enable makes.
    TestMachine reference;
    set_faults(reference, {{"kill_at_write", 1000000}, {"kill_when", "before"}});
    EXPECT_EQ(reference.invoke(enable), std::vector<std::string>{"ok null"});
    std::vector<KillPoint> points;
    // Yields two points per tool run and per write, one before it and one after.
    for (const char* when : {"before", "after"}) {
        for (std::uint64_t n = 1; n <= reference.machine().counter("tool_runs"); ++n)
            points.push_back({"kill_at_tool_run", n, when});
        for (std::uint64_t n = 1; n <= reference.machine().counter("writes"); ++n)
            points.push_back({"kill_at_write", n, when});
    }
    return points;
}

TEST(RamDiskLeaks, EnableKilledAnywhereThenRetried) {
    const std::vector<KillPoint> points = kill_points_of_an_enable();
    ASSERT_GE(points.size(), 4u) << "two tool runs, before and after";
    for (const KillPoint& point : points) {
        SCOPED_TRACE(testing::Message() << point.fault << " " << point.n << " " << point.when);
        // A fresh machine for each point, so no earlier kill leaves state behind.
        TestMachine machine;
        set_faults(machine, {{point.fault, point.n}, {"kill_when", point.when}});
        // -9 is the exit code of the killed run.
        EXPECT_EQ(machine.invoke_run(enable).exit_code, -9);
        // Faults are cleared before the checks, so the retry runs normally.
        set_faults(machine, json::object());
        EXPECT_EQ(unrecorded_disks(machine), std::vector<std::string>{});

        EXPECT_EQ(machine.invoke(enable), std::vector<std::string>{"ok null"});
        expect_enabled_on_one_disk(machine);
    }
}

TEST(RamDiskLeaks, DisableKilledAfterItsDetachThenStarts) {
    TestMachine machine;
    ASSERT_EQ(machine.invoke(enable), std::vector<std::string>{"ok null"});
    // The next tool run after a finished enable is the disable's detach. The process is killed
    // right after it.
    const std::uint64_t detach_run = machine.machine().counter("tool_runs") + 1;
    set_faults(machine, {{"kill_at_tool_run", detach_run}, {"kill_when", "after"}});
    EXPECT_EQ(machine.invoke_run(disable).exit_code, -9);
    set_faults(machine, json::object());
    ASSERT_EQ(attached_disks(machine), std::vector<std::string>{});

    for (int start = 1; start <= 2; ++start) {
        // Two starts in a row check that the hook neither reattaches the disk nor reports it as
        // active.
        const std::vector<std::string> lines = machine.invoke({"--setup-hook", "ramdisk_status", "{}"});
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].starts_with("ok {\"active\":false,")) << lines[0];
        EXPECT_EQ(attached_disks(machine), std::vector<std::string>{}) << "start " << start << " attached a disk";
    }
    // The interrupted disable finishes cleanly and leaves a real server-cache folder.
    EXPECT_EQ(machine.invoke(disable), std::vector<std::string>{"ok null"});
    EXPECT_EQ(session_get("ramdisk"), "0");
    EXPECT_TRUE(fs::is_directory(server_cache_of(machine)));
}

TEST(RamDiskLeaks, FailedDetachIsAnError) {
    struct Case {
        const char* name;
        void (*break_imdisk)(const TestMachine&);
    };
    // The detach fails three ways: the tool is missing, it exits 2 with a message, or it sleeps
    // past the 200 ms limit.
    const Case cases[] = {
        {"missing", [](const TestMachine& m) { fs::remove(m.machine().system32() / "imdisk.exe"); }},
        {"refusing", [](const TestMachine& m) { m.install_script("imdisk", "echo 'Access is denied.' >&2\nexit 2"); }},
        {"killed at its time limit",
         [](const TestMachine& m) {
             m.install_script("imdisk", "sleep 5");
             set_faults(m, {{"tool_time_limit_ms", 200}});
         }},
    };
    for (const Case& c : cases) {
        TestMachine machine;
        ASSERT_EQ(machine.invoke(enable), std::vector<std::string>{"ok null"});
        c.break_imdisk(machine);
        const std::vector<std::string> lines = machine.invoke(disable);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].starts_with("err \"The RAM disk at R: was not detached: ")) << c.name << ": " << lines[0];
        // After a failed detach the disk stays attached and its letter stays stored.
        EXPECT_EQ(attached_disks(machine), std::vector<std::string>{"R"}) << c.name;
        EXPECT_EQ(session_get("ramdisk_letter"), "R") << c.name;
    }
}

// session.json cut by one byte reads as empty; the junction still names the
// disk, and the damaged bytes are kept before the store is rewritten.
TEST(RamDiskLeaks, DamagedStoreWhileTheDiskIsOn) {
    TestMachine machine;
    // The preset gives the store a value beyond the RAM disk keys, so the saved damaged copy can
    // be checked for it.
    ASSERT_EQ(machine.invoke({"ramdisk_enable", "{}", "apply_preset", R"({"id":"quality"})"}).size(), 2u);
    const fs::path store = machine.data_dir() / "session.json";
    // Rewrites the store one byte shorter and returns the shortened text.
    const auto cut_store = [&] {
        const std::string whole = read_file(store);
        write_file(store, whole.substr(0, whole.size() - 1));
        return whole.substr(0, whole.size() - 1);
    };

    const std::string first_cut = cut_store();
    ASSERT_EQ(session_get("ramdisk_letter"), std::nullopt);
    // With the store unreadable, status still reports the disk active at R.
    EXPECT_EQ(test::invoke_one(machine, "ramdisk_status").line,
              "ok {\"active\":true,\"imdisk\":true,\"letter\":\"R\",\"recommend_mb\":2048,\"windows\":true}");
    EXPECT_EQ(test::invoke_one(machine, "ramdisk_enable").line, "ok null");
    expect_enabled_on_one_disk(machine);
    // The damaged text is kept under session.damaged-1.json before the store is rewritten.
    EXPECT_EQ(read_file(machine.data_dir() / "session.damaged-1.json"), first_cut);
    // The kept copy still holds the preset, so none of the damaged store's data is lost.
    EXPECT_NE(first_cut.find("\"preset\":\"quality\""), std::string::npos);

    const std::string second_cut = cut_store();
    EXPECT_EQ(test::invoke_one(machine, "ramdisk_disable").line, "ok null");
    EXPECT_EQ(attached_disks(machine), std::vector<std::string>{});
    EXPECT_EQ(session_get("ramdisk"), "0");
    // The disable writes "0", yet the letter stays stored.
    EXPECT_EQ(session_get("ramdisk_letter"), "R");
    EXPECT_EQ(read_file(machine.data_dir() / "session.damaged-1.json"), first_cut) << "never written over";
    // A second damaged store gets the next free number, so the first copy is never written over.
    EXPECT_EQ(read_file(machine.data_dir() / "session.damaged-2.json"), second_cut);
}

}  // namespace
}  // namespace norvik::setup
