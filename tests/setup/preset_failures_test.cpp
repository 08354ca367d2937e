// Failures of apply_preset: each gives its error text and leaves done what
// was done before it; nothing is rolled back.
#include "setup_fixture.hpp"

#include "common/session_store.hpp"
#include "setup/backup_manifest.hpp"
#include "setup/preset_commands.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace norvik::setup {
namespace {

namespace fs = std::filesystem;
using norvik::test::read_file;
using norvik::test::write_file;
using test::DemoPaths;
using test::TestMachine;

// "<system message> (os error <code>)" with no prefix of ours.
bool is_bare_os_error(const std::string& text) {
    // Drives apply_preset and apply_auto_budget into failures on the simulated machine and pins
    // the exact error text each returns, along with what stayed changed. The fixture records both
    // game files, sets the session preset to quality and locates the backup folder. Each test
    // breaks one step: the settings file, its backup, the cfg or the cfg's backup. It then checks
    // that earlier steps keep their effect, later ones never ran, and the session preset stays
    // quality. Permission failures run the program as an unprivileged user and read the err answer
    // line it prints.
    return std::regex_match(text, std::regex("[A-Z][^:]* \\(os error [0-9]+\\)"));
}

// Valid cfg syntax around bytes that are not valid UTF-8, so reading the file fails, not parsing
// it.
const std::string invalid_utf8 = "seta \"a\" \"\xC3\x28\"\n";

class PresetFailure : public testing::Test {
protected:
    TestMachine machine;
    // Members initialise in declaration order, so machine exists before demo, and both originals
    // are read before any test touches a file.
    DemoPaths demo = test::demo_paths(machine);
    std::string original_xml = read_file(demo.settings_xml);
    std::string original_cfg = read_file(demo.fivem_cfg);
    fs::path backups = machine.data_dir() / "backup";

    // A test that ends with the preset still quality thereby shows the failed apply did not record
    // its preset.
    void SetUp() override { EXPECT_TRUE(session_set("preset", "quality")); }

    BackupManifest manifest() const { return test::listed(backups); }
    bool settings_rewritten() const { return read_file(demo.settings_xml) != original_xml; }
    void remove_write_permission(const fs::path& path) const {
        // Removes every write bit. The read-only loop adds the owner bit back after each case so
        // the next case starts from a writable file.
        fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    }
    // The answer line of apply_preset potato run as an unprivileged user.
    std::string unprivileged_potato() const {
        const test::ProgramRun run = test::invoke_unprivileged(machine, {"apply_preset", "{\"id\":\"potato\"}"});
        EXPECT_EQ(run.exit_code, 0) << run.err;
        return run.out;
    }
};

TEST_F(PresetFailure, SettingsFileNotUtf8) {
    write_file(demo.settings_xml, "<SSAO value=\"\xFF\" />");
    // The settings file fails first, before any backup, so the backup folder is never created and
    // the cfg stays as it was.
    EXPECT_EQ(apply_preset("potato").error(), "settings.xml: stream did not contain valid UTF-8");
    EXPECT_EQ(read_file(demo.fivem_cfg), original_cfg);
    EXPECT_FALSE(fs::exists(backups));
    EXPECT_EQ(session_get("preset"), "quality");
}

TEST_F(PresetFailure, SettingsFileUnreadable) {
    test::share_with_everybody(machine);
    fs::permissions(demo.settings_xml, fs::perms::none);
    // This message carries the settings.xml prefix, unlike the bare OS errors from the backup and
    // cfg steps.
    EXPECT_EQ(unprivileged_potato(), "err \"settings.xml: Access is denied. (os error 5)\"\n");
    EXPECT_EQ(read_file(demo.fivem_cfg), original_cfg);
    EXPECT_TRUE(manifest().empty());
}

TEST_F(PresetFailure, SettingsBackupFails) {
    // A plain file where the backup folder belongs makes the backup step fail with a bare OS
    // error, before settings.xml is rewritten.
    write_file(backups, "a file where the backup folder belongs");
    const std::string error = apply_preset("potato").error();
    EXPECT_TRUE(is_bare_os_error(error)) << error;
    EXPECT_FALSE(settings_rewritten());
    EXPECT_EQ(read_file(demo.fivem_cfg), original_cfg);
}

// A read-only file stops root too, as it stops an administrator on Windows:
// one clear answer, and neither file nor backup changes.
TEST_F(PresetFailure, ReadOnlyFileChangesNothing) {
    const struct {
        // A pointer to member lets one loop choose which of demo's paths to lock.
        fs::path DemoPaths::*file;
        const char* name;
        const char* command;
    } cases[] = {
        {&DemoPaths::settings_xml, "settings.xml", "potato"},
        {&DemoPaths::fivem_cfg, "fivem.cfg", "potato"},
        {&DemoPaths::fivem_cfg, "fivem.cfg", "auto"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.command);
        const fs::path file = demo.*c.file;
        remove_write_permission(file);
        const CommandResult result = c.command == std::string("auto") ? apply_auto_budget() : apply_preset("potato");
        // The error names the file and its path. Either command must stop before any write, so
        // even settings.xml and the manifest stay untouched when only fivem.cfg is locked.
        EXPECT_EQ(result.error(), std::string(c.name) + " is read-only (" + file.string() + "): nothing was changed");
        EXPECT_EQ(read_file(demo.settings_xml), original_xml);
        EXPECT_EQ(read_file(demo.fivem_cfg), original_cfg);
        EXPECT_TRUE(manifest().empty());
        EXPECT_EQ(session_get("preset"), "quality");
        fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
    }
}

TEST_F(PresetFailure, CfgNotUtf8AfterTheSettingsFileWasRewritten) {
    write_file(demo.fivem_cfg, invalid_utf8);
    // Here settings.xml was already backed up and rewritten, so the manifest holds one entry, the
    // cfg keeps its bytes and the error has no file prefix.
    EXPECT_EQ(apply_preset("potato").error(), "stream did not contain valid UTF-8");
    EXPECT_TRUE(settings_rewritten());
    EXPECT_EQ(manifest().size(), 1u) << "only the settings file was backed up";
    EXPECT_EQ(read_file(demo.fivem_cfg), invalid_utf8);
    EXPECT_EQ(session_get("preset"), "quality");
}

TEST_F(PresetFailure, CfgLockedAnswersTheBareOsError) {
    test::share_with_everybody(machine);
    fs::permissions(demo.fivem_cfg, fs::perms::none);
    EXPECT_EQ(unprivileged_potato(), "err \"Access is denied. (os error 5)\"\n");
    EXPECT_TRUE(settings_rewritten());
    EXPECT_EQ(manifest().size(), 1u);
    EXPECT_EQ(session_get("preset"), "quality");
}

TEST_F(PresetFailure, CfgBackupFails) {
    // A folder with the cfg backup's file name blocks that backup, which happens after
    // settings.xml was rewritten.
    fs::create_directories(backups / backup_file_name(demo.fivem_cfg));
    const std::string error = apply_preset("potato").error();
    EXPECT_TRUE(is_bare_os_error(error)) << error;
    EXPECT_TRUE(settings_rewritten());
    EXPECT_EQ(read_file(demo.fivem_cfg), original_cfg);
}

TEST_F(PresetFailure, CfgIsAFolder) {
    fs::remove(demo.fivem_cfg);
    fs::create_directory(demo.fivem_cfg);
    // A folder gets no backup, so the failure comes at the write, and that error carries its own
    // fivem.cfg write prefix.
    EXPECT_EQ(apply_preset("potato").error(), "fivem.cfg write: Access is denied. (os error 5)");
    EXPECT_TRUE(settings_rewritten());
    EXPECT_EQ(manifest().size(), 1u) << "a folder is not backed up";
}

TEST_F(PresetFailure, AutoBudgetCfgLocked) {
    test::share_with_everybody(machine);
    fs::permissions(demo.fivem_cfg, fs::perms::none);
    const test::ProgramRun run = test::invoke_unprivileged(machine, {"apply_auto_budget", "{}"});
    EXPECT_EQ(run.out, "err \"Access is denied. (os error 5)\"\n") << run.err;
    // Unlike the apply_preset cases with a locked cfg, this failure leaves settings.xml as it was.
    EXPECT_FALSE(settings_rewritten());
    EXPECT_EQ(session_get("preset"), "quality");
}

}  // namespace
}  // namespace norvik::setup
