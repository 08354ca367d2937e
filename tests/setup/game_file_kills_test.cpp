// Kills at every write of an apply and of a restore: each game file holds its
// old bytes or its new ones, never a mix or nothing, and a restore afterwards
// gives the originals back.
#include "setup_fixture.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace norvik::setup {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::TestMachine;

// Kills the program at each write of an apply_preset potato run and of a restore_setup_backups
// run, both before and after that write. It checks that settings.xml and fivem.cfg each hold
// either their old or their new content, and that a later restore brings back the originals. A
// reference machine first counts a full run's writes, using a kill_at_write fault set too high to
// fire, and records the files before and after. Each kill then happens on a fresh machine. Both
// tests run with fivem.cfg present and with it absent, so the apply must create it.
struct GameFiles {
    std::optional<std::string> xml;
    std::optional<std::string> cfg;
    bool operator==(const GameFiles&) const = default;
};

// A missing file reads as nullopt, so a created file differs from an original state in which it
// did not exist.
std::optional<std::string> content(const fs::path& path) {
    if (!fs::exists(path)) return std::nullopt;
    return norvik::test::read_file(path);
}

GameFiles files_of(const TestMachine& machine) {
    const test::DemoPaths demo = test::demo_paths(machine);
    return {content(demo.settings_xml), content(demo.fivem_cfg)};
}

using test::set_faults;

// A demo machine, without its fivem.cfg when the apply is to create one.
std::unique_ptr<TestMachine> game_machine(bool with_cfg) {
    auto machine = std::make_unique<TestMachine>();
    // Without a fivem.cfg the original cfg state is nullopt, so a restore must leave no cfg behind
    // for the final comparison to pass.
    if (!with_cfg) fs::remove_all(test::demo_paths(*machine).citizenfx / "fivem.cfg");
    return machine;
}

const std::vector<std::string> apply_potato{"apply_preset", R"({"id":"potato"})"};
const std::vector<std::string> restore{"restore_setup_backups", "{}"};

// The writes a whole run makes, counted with a fault that never fires.
std::uint64_t writes_of(const TestMachine& machine, const std::vector<std::string>& args) {
    // 1000000 is far above any run's write count, so the run completes and the writes counter
    // holds the full count. The faults are cleared first so later runs on this machine start
    // unarmed.
    set_faults(machine, {{"kill_at_write", 1000000}, {"kill_when", "before"}});
    EXPECT_EQ(machine.invoke_run(args).exit_code, 0);
    set_faults(machine, json::object());
    return machine.machine().counter("writes");
}

bool old_or_new(const GameFiles& seen, const GameFiles& before, const GameFiles& after) {
    // Each file is judged on its own, so one file old and the other new passes; a file matching
    // neither state fails.
    return (seen.xml == before.xml || seen.xml == after.xml) && (seen.cfg == before.cfg || seen.cfg == after.cfg);
}

class KillEveryWrite : public testing::TestWithParam<bool> {};

TEST_P(KillEveryWrite, Apply) {
    const bool with_cfg = GetParam();
    const auto reference = game_machine(with_cfg);
    const GameFiles original = files_of(*reference);
    const std::uint64_t writes = writes_of(*reference, apply_potato);
    const GameFiles applied = files_of(*reference);
    ASSERT_NE(applied.xml, original.xml);
    ASSERT_NE(applied.cfg, original.cfg);
    EXPECT_GE(writes, 6u) << "copies, manifests and both files";

    for (const char* when : {"before", "after"}) {
        for (std::uint64_t n = 1; n <= writes; ++n) {
            SCOPED_TRACE(testing::Message() << "killed " << when << " write " << n);
            const auto machine = game_machine(with_cfg);
            set_faults(*machine, {{"kill_at_write", n}, {"kill_when", when}});
            // Expecting the killed exit code rather than 0 shows write n was actually reached in
            // this run.
            EXPECT_EQ(machine->invoke_run(apply_potato).exit_code, -9);
            set_faults(*machine, json::object());
            EXPECT_TRUE(old_or_new(files_of(*machine), original, applied));

            // This restore works from whatever backups and manifests the killed apply left on
            // disk.
            EXPECT_EQ(machine->invoke_run(restore).exit_code, 0);
            EXPECT_EQ(files_of(*machine), original) << "the restore gives the originals back";
        }
    }
}

TEST_P(KillEveryWrite, Restore) {
    const bool with_cfg = GetParam();
    const auto reference = game_machine(with_cfg);
    const GameFiles original = files_of(*reference);
    // The reference applies first so the counted restore has backups to write back, and its result
    // must equal the original files.
    ASSERT_EQ(reference->invoke_run(apply_potato).exit_code, 0);
    const GameFiles applied = files_of(*reference);
    const std::uint64_t writes = writes_of(*reference, restore);
    ASSERT_EQ(files_of(*reference), original);
    EXPECT_GE(writes, 2u);

    for (const char* when : {"before", "after"}) {
        for (std::uint64_t n = 1; n <= writes; ++n) {
            SCOPED_TRACE(testing::Message() << "killed " << when << " write " << n);
            const auto machine = game_machine(with_cfg);
            ASSERT_EQ(machine->invoke_run(apply_potato).exit_code, 0);
            set_faults(*machine, {{"kill_at_write", n}, {"kill_when", when}});
            EXPECT_EQ(machine->invoke_run(restore).exit_code, -9);
            set_faults(*machine, json::object());
            // Roles swap here: the state before the killed restore is the applied one, and the
            // state after is the original.
            EXPECT_TRUE(old_or_new(files_of(*machine), applied, original));

            EXPECT_EQ(machine->invoke_run(restore).exit_code, 0);
            EXPECT_EQ(files_of(*machine), original);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(GameFiles, KillEveryWrite, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             // Names the two instantiations after the boolean: true keeps the
                             // existing fivem.cfg, false makes the apply create it.
                             return info.param ? std::string("CfgThere") : std::string("CfgCreated");
                         });

}  // namespace
}  // namespace norvik::setup
