// restore_setup_backups: copies the first copies of the game files back,
// trusts the manifest only for what the program wrote there, says what it
// could not restore, and survives a damaged or unreadable manifest.
#include "setup_fixture.hpp"

#include "setup/backup_manifest.hpp"
#include "setup/preset_commands.hpp"
#include "setup/restore_setup_backups.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace norvik::setup {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using norvik::test::read_file;
using norvik::test::write_file;
using test::copies;
using test::listed;
using test::set_faults;
using test::TestMachine;

fs::path documents(const TestMachine& machine) {
    return machine.machine().settings()["known_folders"]["documents"].get<std::string>();
}

TEST(RestoreSetupBackups, WithoutBackupsAnswersEmptyAndCreatesNothing) {
    TestMachine machine;
    EXPECT_EQ(test::invoke_one(machine, "restore_setup_backups").line, "ok []");
    EXPECT_FALSE(fs::exists(machine.data_dir() / "backup"));

    fs::create_directories(machine.data_dir() / "backup");
    EXPECT_EQ(restore_setup_backups()->dump(), "[]") << "a folder without manifest";
}

// Keys that are not the game files found now, and names that are not plain
// files inside the backup folder, are neither acted on nor dropped.
TEST(RestoreSetupBackups, ActsOnlyOnTheGameFilesThroughPlainNames) {
    TestMachine machine;
    const test::DemoPaths demo = test::demo_paths(machine);
    const fs::path folder = machine.data_dir() / "backup";
    const fs::path outside = machine.root() / "outside";
    const fs::path notes = documents(machine) / "notes.txt";
    const std::string cfg = read_file(demo.fivem_cfg);
    write_file(outside, "not a backup");
    write_file(notes, "the player's notes");
    write_file(machine.root() / "unrelated.cfg", "recorded bytes");
    write_file(folder / "valid_copy", "a valid copy");
    write_file(folder / "record", "recorded bytes");
    fs::create_directories(folder / "a_folder");
    fs::create_symlink(outside, folder / "a_link");

    BackupManifest manifest = copies({
        {notes.string(), "valid_copy"},
        {demo.settings_xml.string(), outside.string()},
        {demo.fivem_cfg.string(), fs::relative(outside, folder).string()},
    });
    manifest[(machine.root() / "unrelated.cfg").string()] = CreatedFile{"record"};
    manifest[documents(machine).string()] = CreatedFolder{};
    const std::string xml = read_file(demo.settings_xml);
    for (const char* copy : {"", "a_folder", "a_link"}) {
        SCOPED_TRACE(copy);
        if (*copy) manifest.insert_or_assign(demo.fivem_cfg.string(), BackupCopy{copy});
        write_file(folder / "manifest.json", manifest_text(manifest));

        EXPECT_EQ(restore_setup_backups()->dump(), "[]");
        EXPECT_EQ(read_file(demo.fivem_cfg), cfg);
        EXPECT_EQ(read_file(demo.settings_xml), xml);
        EXPECT_EQ(read_file(notes), "the player's notes");
        EXPECT_EQ(read_file(machine.root() / "unrelated.cfg"), "recorded bytes");
        EXPECT_TRUE(fs::is_directory(documents(machine)));
        EXPECT_EQ(listed(folder), manifest) << "everything stays listed";
    }
}

// A created-file record that names a file elsewhere is not written through.
TEST(RestoreSetupBackups, ApplyWritesNoRecordOutsideTheFolder) {
    TestMachine machine;
    const test::DemoPaths demo = test::demo_paths(machine);
    const fs::path folder = machine.data_dir() / "backup";
    const fs::path outside = machine.root() / "outside";
    write_file(outside, "not a record");
    fs::remove(demo.fivem_cfg);
    write_file(folder / "manifest.json",
               manifest_text({{demo.fivem_cfg.string(), CreatedFile{outside.string()}}}));

    ASSERT_TRUE(apply_preset("potato").has_value());
    EXPECT_EQ(read_file(outside), "not a record");
    ASSERT_TRUE(restore_setup_backups().has_value());
    EXPECT_FALSE(fs::exists(demo.fivem_cfg)) << "the program's own created file goes";
}

// The game files are replaced whole, as they are: a link stays a link to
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

// A fivem.cfg link that leads nowhere stays a link: the file is made where
// it leads, and the restore removes that file again.
TEST(RestoreSetupBackups, DanglingCfgLinkStaysALink) {
    TestMachine machine;
    const test::DemoPaths demo = test::demo_paths(machine);
    const fs::path real_cfg = machine.root() / "elsewhere" / "fivem.cfg";
    fs::create_directories(real_cfg.parent_path());
    fs::remove(demo.fivem_cfg);
    fs::create_symlink(real_cfg, demo.fivem_cfg);

    ASSERT_TRUE(apply_preset("potato").has_value());
    EXPECT_TRUE(fs::is_symlink(demo.fivem_cfg));
    EXPECT_EQ(read_file(real_cfg),
              "seta \"str_maxVehicleTextureRes\" \"512\"\nseta \"str_maxVehicleTextureResRgba\" \"256\"\n"
              "seta \"vid_budgetScale\" \"0\"\n");
    EXPECT_EQ((*apply_preset("balanced"))["backed_up"], Json::array()) << "the program's own file is no original";

    ASSERT_TRUE(restore_setup_backups().has_value());
    EXPECT_TRUE(fs::is_symlink(demo.fivem_cfg));
    EXPECT_FALSE(fs::exists(real_cfg));
}

// A folder that takes no new file is named: a replace makes its new file
// beside the old one, so a writable file is not enough.
TEST(RestoreSetupBackups, FolderThatTakesNoNewFileIsNamed) {
    TestMachine machine;
    const test::DemoPaths demo = test::demo_paths(machine);
    const std::string original_xml = read_file(demo.settings_xml);
    test::share_with_everybody(machine);
    fs::permissions(demo.citizenfx, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const test::ProgramRun run = test::invoke_unprivileged(machine, {"apply_preset", R"({"id":"potato"})"});
    fs::permissions(demo.citizenfx, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(run.out, "err " + json("settings.xml write: no new file can be made in " + demo.citizenfx.string() +
                                      ": Access is denied. (os error 5)")
                                    .dump() +
                           "\n")
        << run.err;
    EXPECT_EQ(read_file(demo.settings_xml), original_xml);
}

class RestoreAfterApply : public testing::Test {
protected:
    TestMachine machine;
    test::DemoPaths demo = test::demo_paths(machine);
    fs::path folder = machine.data_dir() / "backup";
    std::string original_xml = read_file(demo.settings_xml);
    std::string original_cfg = read_file(demo.fivem_cfg);
    std::string xml = demo.settings_xml.string();
    std::string cfg = demo.fivem_cfg.string();

    void apply(const char* id) const { ASSERT_TRUE(apply_preset(id).has_value()); }
    bool originals() const {
        return read_file(demo.settings_xml) == original_xml && read_file(demo.fivem_cfg) == original_cfg;
    }
};

// A full disk leaves a file as it was; the answer names it and the file
// that was restored.
TEST_F(RestoreAfterApply, FullDiskIsNamedWithWhatWasRestored) {
    apply("potato");
    const std::string edited_cfg = read_file(demo.fivem_cfg);
    set_faults(machine, {{"disk_full", {"fivem.cfg"}}});
    const CommandResult result = restore_setup_backups();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "Not restored: " + cfg + " (There is not enough space on the disk. (os error 112)). " +
                                  "Restored: " + xml + ".");
    EXPECT_EQ(read_file(demo.settings_xml), original_xml);
    EXPECT_EQ(read_file(demo.fivem_cfg), edited_cfg);

    set_faults(machine, json::object());
    EXPECT_EQ(restore_setup_backups(), Json::array({cfg, xml}));
    EXPECT_TRUE(originals());
}

// The new bytes are in place when only the folder's flush fails: restored.
TEST_F(RestoreAfterApply, FailedFolderFlushStillCountsAsRestored) {
    apply("potato");
    set_faults(machine, {{"refuse", {{"flush_folder", {demo.citizenfx.filename().string()}}}}});
    EXPECT_EQ(restore_setup_backups(), Json::array({cfg, xml}));
    EXPECT_TRUE(originals());
}

// A created fivem.cfg that cannot be removed is named, stays listed, and
// goes at the next restore; its folder is not touched meanwhile.
TEST_F(RestoreAfterApply, CreatedFileThatCannotBeRemovedStaysListed) {
    fs::remove(demo.fivem_cfg);
    apply("potato");
    set_faults(machine, {{"refuse", {{"remove_file", {"fivem.cfg"}}}}});
    const CommandResult result = restore_setup_backups();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(),
              "Not restored: " + cfg + " (not removed: Access is denied. (os error 5)). Restored: " + xml + ".");
    EXPECT_TRUE(fs::exists(demo.fivem_cfg));
    EXPECT_TRUE(std::holds_alternative<CreatedFile>(listed(folder).at(cfg)));

    set_faults(machine, json::object());
    EXPECT_EQ(restore_setup_backups(), Json::array({cfg, xml}));
    EXPECT_FALSE(fs::exists(demo.fivem_cfg));
    EXPECT_EQ(read_file(demo.settings_xml), original_xml);
}

// A manifest cut by one byte, not JSON or not an object: the next apply
// keeps the first copies and the restore gives the originals.
TEST_F(RestoreAfterApply, DamagedManifestKeepsTheOriginals) {
    apply("potato");
    const std::string whole = read_file(folder / "manifest.json");
    const std::string damaged[] = {whole.substr(0, whole.size() - 1), "not json", "[\"" + xml + "\"]"};
    int kept = 0;
    for (const std::string& bytes : damaged) {
        SCOPED_TRACE(bytes);
        write_file(folder / "manifest.json", bytes);
        const CommandResult again = apply_preset("balanced");
        ASSERT_TRUE(again.has_value()) << again.error();
        EXPECT_EQ((*again)["backed_up"], Json::array()) << "the copies that stand are the backups";
        EXPECT_EQ(read_file(folder / ("manifest.damaged-" + std::to_string(++kept) + ".json")), bytes);

        EXPECT_EQ(restore_setup_backups(), Json::array({cfg, xml}));
        EXPECT_TRUE(originals());
        apply("potato");
    }
    // Damaged, then restored without an apply in between.
    write_file(folder / "manifest.json", damaged[0]);
    EXPECT_EQ(restore_setup_backups(), Json::array({cfg, xml}));
    EXPECT_TRUE(originals());
}

// A manifest that cannot be opened (a scanner holds it) stops the command
// with nothing changed; once it can be read again, all is as before.
TEST_F(RestoreAfterApply, UnreadableManifestStopsTheCommand) {
    apply("potato");
    const std::string potato_xml = read_file(demo.settings_xml);
    const std::string manifest = read_file(folder / "manifest.json");
    set_faults(machine, {{"refuse", {{"read_file", {"manifest.json"}}}}});
    for (const CommandResult& result : {apply_preset("balanced"), restore_setup_backups()}) {
        EXPECT_EQ(result, CommandResult(command_failed("manifest.json: Access is denied. (os error 5)")));
    }
    EXPECT_EQ(read_file(demo.settings_xml), potato_xml);
    EXPECT_EQ(read_file(folder / "manifest.json"), manifest);
    EXPECT_FALSE(fs::exists(folder / "manifest.damaged-1.json"));

    set_faults(machine, json::object());
    apply("balanced");
    EXPECT_EQ(restore_setup_backups(), Json::array({cfg, xml}));
    EXPECT_TRUE(originals());
}

// A read-only manifest is not replaced, as Windows refuses: the apply stops
// before it edits the file, and the copy already made is its backup.
TEST_F(RestoreAfterApply, ReadOnlyManifestStopsTheApply) {
    write_file(folder / "manifest.json", "{}");
    fs::permissions(folder / "manifest.json", fs::perms::owner_read);
    const CommandResult result = apply_preset("potato");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "Access is denied. (os error 5)");
    EXPECT_TRUE(originals());

    fs::permissions(folder / "manifest.json", fs::perms::owner_write, fs::perm_options::add);
    apply("potato");
    EXPECT_EQ(restore_setup_backups(), Json::array({cfg, xml}));
    EXPECT_TRUE(originals());
}

}  // namespace
}  // namespace norvik::setup
