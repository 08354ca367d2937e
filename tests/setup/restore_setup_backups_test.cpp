// restore_setup_backups: copies the listed first copies back, quietly skipping
// whatever cannot be restored.
#include "setup_fixture.hpp"

#include "setup/backup_manifest.hpp"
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
        // Listed as created, but a folder stands there now: only a file goes.
        {(games / "created-then-a-folder").string(), ""},
    };
    fs::create_directories(games / "created-then-a-folder");
    write_file(folder / "manifest.json", manifest_text(manifest));

    const Json restored = *restore_setup_backups();
    EXPECT_EQ(restored, Json::array({(games / "a.cfg").string(), (games / "b.cfg").string()}));
    EXPECT_EQ(read_file(games / "a.cfg"), "A");
    EXPECT_EQ(read_file(games / "b.cfg"), "B");
    EXPECT_FALSE(fs::exists(games / "gone.cfg"));
    EXPECT_FALSE(fs::exists(games / "escape.cfg"));
    EXPECT_FALSE(fs::exists(games / "absolute.cfg"));
    EXPECT_TRUE(fs::is_directory(games / "created-then-a-folder"));
    EXPECT_EQ(load_manifest(folder), manifest) << "the manifest stays as it was";
}

}  // namespace
}  // namespace norvik::setup
