// Two processes at once: the setup lock lets one read-change-write of the
// game files, their backups or the RAM disk run at a time.
#include "setup_fixture.hpp"

#include "setup/backup_manifest.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <string>

namespace norvik::setup {
namespace {

namespace fs = std::filesystem;
using norvik::test::read_file;
using test::TestMachine;

// Holds the full text of both game settings files. The defaulted == compares both fields, so a mix
// of two different results never matches either allowed state.
struct GameFiles {
    std::string xml;
    std::string cfg;
    bool operator==(const GameFiles&) const = default;
};

GameFiles files_of(const TestMachine& machine) {
    const test::DemoPaths demo = test::demo_paths(machine);
    return {read_file(demo.settings_xml), read_file(demo.fivem_cfg)};
}

// preset("potato") gives {"apply_preset", "{\"id\":\"potato\"}"}, one command ready for
// invoke_run.
std::vector<std::string> preset(const char* id) { return {"apply_preset", std::string(R"({"id":")") + id + "\"}"}; }

// Runs two norvik-invoke processes at the same time; their answers.
std::pair<test::ProgramRun, test::ProgramRun> at_once(const TestMachine& machine, const std::vector<std::string>& a,
                                                      const std::vector<std::string>& b) {
    // std::launch::async puts each run on its own thread, so the two processes really overlap.
    // Capturing by reference holds because both get() calls wait before the function returns.
    auto first = std::async(std::launch::async, [&] { return machine.invoke_run(a); });
    auto second = std::async(std::launch::async, [&] { return machine.invoke_run(b); });
    return {first.get(), second.get()};
}

TEST(SetupLock, TwoAppliersAtOnceLeaveOneWholeResultAndTheOriginalBackups) {
    GameFiles original;
    GameFiles potato_last;
    GameFiles quality_last;
    {
        TestMachine reference;
        original = files_of(reference);
        ASSERT_EQ(reference.invoke_run(preset("potato")).exit_code, 0);
        // Potato sets every key that quality sets, so potato applied after quality ends in this
        // same state.
        potato_last = files_of(reference);
        ASSERT_EQ(reference.invoke_run(preset("quality")).exit_code, 0);
        quality_last = files_of(reference);
    }
    // Which process takes the lock first varies from run to run, so the race is repeated to give
    // both orders a chance.
    for (int attempt = 0; attempt < 25; ++attempt) {
        SCOPED_TRACE(testing::Message() << "attempt " << attempt);
        TestMachine machine;
        const test::DemoPaths demo = test::demo_paths(machine);
        const auto [potato, quality] = at_once(machine, preset("potato"), preset("quality"));
        ASSERT_TRUE(potato.out.starts_with("ok ")) << potato.out << potato.err;
        ASSERT_TRUE(quality.out.starts_with("ok ")) << quality.out << quality.err;
        // Quality after potato, or potato (which sets every key quality sets) after quality.
        const GameFiles seen = files_of(machine);
        EXPECT_TRUE(seen == potato_last || seen == quality_last) << seen.xml.size() << " " << seen.cfg.size();

        const fs::path backups = machine.data_dir() / "backup";
        // The backups must still hold the untouched originals. The second applier must not back up
        // the first applier's output as if it were original.
        EXPECT_EQ(read_file(backups / backup_file_name(demo.settings_xml)), original.xml);
        EXPECT_EQ(read_file(backups / backup_file_name(demo.fivem_cfg)), original.cfg);
        // Restoring after the race must bring back exactly the files from before either preset
        // ran.
        ASSERT_EQ(machine.invoke_run({"restore_setup_backups", "{}"}).exit_code, 0);
        EXPECT_EQ(files_of(machine), original);
    }
}

TEST(SetupLock, TwoRamDiskEnablesAtOnceAttachOneDisk) {
    for (int attempt = 0; attempt < 15; ++attempt) {
        SCOPED_TRACE(testing::Message() << "attempt " << attempt);
        TestMachine machine;
        const std::vector<std::string> enable{"ramdisk_enable", "{}"};
        const auto [one, two] = at_once(machine, enable, enable);
        EXPECT_EQ(one.out, "ok null\n") << one.err;
        EXPECT_EQ(two.out, "ok null\n") << two.err;
        // Both enables report success, yet only one disk entry may be recorded.
        EXPECT_EQ(machine.machine().load("ramdisks.json").size(), 1u);

        ASSERT_EQ(machine.invoke_run({"ramdisk_disable", "{}"}).out, "ok null\n");
        EXPECT_TRUE(machine.machine().load("ramdisks.json").empty()) << "nothing is left attached";
    }
}

}  // namespace
}  // namespace norvik::setup
