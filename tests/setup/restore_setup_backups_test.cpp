// restore_setup_backups: copies the listed first copies back, quietly skipping
// whatever cannot be restored.
#include "setup_fixture.hpp"

#include "setup/backup_manifest.hpp"
#include "setup/preset_commands.hpp"
#include "setup/restore_setup_backups.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace norvik::setup {
namespace {

namespace fs = std::filesystem;
using norvik::test::read_file;
using norvik::test::write_file;
using test::TestMachine;

TEST(RestoreSetupBackups, WithoutBackupsAnswersEmptyAndCreatesNothing) {
    TestMachine machine;
    EXPECT_EQ(test::invoke_one(machine, "restore_setup_backups").line, "ok []");
    EXPECT_FALSE(fs::exists(machine.data_dir() / "backup"));

    fs::create_directories(machine.data_dir() / "backup");
    EXPECT_EQ(restore_setup_backups()->dump(), "[]") << "a folder without manifest";
}

TEST(RestoreSetupBackups, SkipsEntriesItCannotRestore) {
    TestMachine machine;
    const fs::path folder = machine.data_dir() / "backup";
    const fs::path games = machine.root() / "games";
    write_file(folder / "ok_b", "B");
    write_file(folder / "ok_a", "A");
    fs::create_directories(folder / "a_folder");
    write_file(machine.root() / "outside", "not a backup");
    write_file(games / "b.cfg", "changed");
    write_file(games / "a.cfg", "changed");
    const BackupManifest manifest{
        {(games / "b.cfg").string(), "ok_b"},
        {(games / "a.cfg").string(), "ok_a"},
        {(games / "gone.cfg").string(), "copy_removed_by_hand"},
        {(games / "folder.cfg").string(), "a_folder"},
        {(games / "no-such-dir" / "x.cfg").string(), "ok_a"},
        // The copy must lie in the backup folder itself.
        {(games / "escape.cfg").string(), "../../../../outside"},
        {(games / "absolute.cfg").string(), (machine.root() / "outside").string()},
    };
    BackupManifest listed = manifest;
    // Listed as created, but a folder stands there now: only a file goes,
    // and the entry is forgotten; so is a file created without a record.
    listed[(games / "created-then-a-folder").string()] = "created:record";
    listed[(games / "created-unrecorded.cfg").string()] = "";
    write_file(games / "created-unrecorded.cfg", "whose?");
    fs::create_directories(games / "created-then-a-folder");
    write_file(folder / "manifest.json", manifest_text(listed));

    const Json restored = *restore_setup_backups();
    EXPECT_EQ(restored, Json::array({(games / "a.cfg").string(), (games / "b.cfg").string()}));
    EXPECT_EQ(read_file(games / "a.cfg"), "A");
    EXPECT_EQ(read_file(games / "b.cfg"), "B");
    EXPECT_FALSE(fs::exists(games / "gone.cfg"));
    EXPECT_FALSE(fs::exists(games / "escape.cfg"));
    EXPECT_FALSE(fs::exists(games / "absolute.cfg"));
    EXPECT_TRUE(fs::is_directory(games / "created-then-a-folder"));
    EXPECT_EQ(read_file(games / "created-unrecorded.cfg"), "whose?");
    EXPECT_EQ(load_manifest(folder), manifest) << "the copies stay listed";
}

// The game's files are replaced whole, as they are: a link stays a link to
// the file it leads to, and each file keeps its mode, read-only included.
TEST(RestoreSetupBackups, ApplyAndRestoreKeepLinksAndAttributes) {
    TestMachine machine;
    const test::DemoPaths demo = test::demo_paths(machine);
    const fs::path real_xml = machine.root() / "elsewhere" / "settings.xml";
    const std::string original_xml = read_file(demo.settings_xml);
    const std::string original_cfg = read_file(demo.fivem_cfg);
    write_file(real_xml, original_xml);
    fs::remove(demo.settings_xml);
    fs::create_symlink(real_xml, demo.settings_xml);
    fs::permissions(demo.fivem_cfg, fs::perms::owner_read | fs::perms::owner_write);
    const auto mode = [](const fs::path& path) { return fs::status(path).permissions(); };

    ASSERT_TRUE(apply_preset("potato").has_value());
    EXPECT_TRUE(fs::is_symlink(demo.settings_xml));
    EXPECT_NE(read_file(real_xml), original_xml);
    EXPECT_EQ(mode(demo.fivem_cfg), fs::perms::owner_read | fs::perms::owner_write);

    // The player makes the edited file read-only; the restore keeps that.
    const fs::perms read_only = fs::perms::owner_read | fs::perms::group_read;
    fs::permissions(real_xml, read_only);
    ASSERT_EQ(restore_setup_backups()->size(), 2u);
    EXPECT_TRUE(fs::is_symlink(demo.settings_xml));
    EXPECT_EQ(read_file(real_xml), original_xml);
    EXPECT_EQ(mode(real_xml), read_only);
    EXPECT_EQ(read_file(demo.fivem_cfg), original_cfg);
    EXPECT_EQ(mode(demo.fivem_cfg), fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
}  // namespace norvik::setup
