// Known folders, environment, memory, the standby purge and timer counters,
// links, path kinds, folder creation and drive roots of the simulated machine.
#include "../support/test_machine.hpp"

#include "platform/platform.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

namespace fs = std::filesystem;
namespace platform = norvik::platform;
using norvik::test::TestMachine;

// Runs `check` with NORVIK_MACHINE unset, then puts it back.
template <class Check>
void without_machine(Check check) {
    // The value is copied into a std::string before unsetenv, because the pointer from getenv may
    // no longer be valid once the environment changes.
    const char* saved = std::getenv("NORVIK_MACHINE");
    const std::string previous = saved ? saved : "";
    ::unsetenv("NORVIK_MACHINE");
    check();
    // The variable is restored only if it was set before; an empty value that was set comes back
    // empty, since `saved`, not `previous`, decides.
    if (saved) ::setenv("NORVIK_MACHINE", previous.c_str(), 1);
}

TEST(MachineFacts, KnownFoldersComeFromTheMachine) {
    TestMachine machine({});
    // The default machine's profile folder lies at Users/me under its C drive folder.
    const fs::path profile = machine.machine().drive('C') / "Users" / "me";
    EXPECT_EQ(platform::known_folder(platform::KnownFolder::roaming_app_data).value(),
              profile / "AppData" / "Roaming");
    EXPECT_EQ(platform::known_folder(platform::KnownFolder::documents).value(), profile / "Documents");

    machine.winsim({"unset", "known_folders.documents"});
    auto missing = platform::known_folder(platform::KnownFolder::documents);
    ASSERT_FALSE(missing);
    // A removed known folder fails with code 2, the code whose message is "The system cannot find
    // the file specified."
    EXPECT_EQ(missing.error().code, 2u);
    // A number stored where a path text belongs is treated as no folder; it is not converted.
    machine.winsim({"set", "known_folders.roaming_app_data", "42"});
    EXPECT_FALSE(platform::known_folder(platform::KnownFolder::roaming_app_data));
    // Without a machine folder, no known folder is found at all.
    without_machine([] { EXPECT_FALSE(platform::known_folder(platform::KnownFolder::documents)); });
}

TEST(MachineFacts, EnvironmentVariablesComeFromTheMachineWhateverTheirCase) {
    TestMachine machine({});
    const std::string roaming = (machine.machine().drive('C') / "Users/me/AppData/Roaming").string();
    EXPECT_EQ(platform::env_var("APPDATA"), roaming);
    EXPECT_EQ(platform::env_var("appdata"), roaming);
    EXPECT_EQ(platform::env_var("SystemRoot"), (machine.machine().drive('C') / "Windows").string());
    ::setenv("NORVIK_ONLY_ON_LINUX", "x", 1);
    EXPECT_EQ(platform::env_var("NORVIK_ONLY_ON_LINUX"), std::nullopt);
    EXPECT_EQ(platform::env_var("HOME"), std::nullopt);
    ::unsetenv("NORVIK_ONLY_ON_LINUX");

    machine.winsim({"unset", "env.APPDATA"});
    EXPECT_EQ(platform::env_var("APPDATA"), std::nullopt);
    // A boolean stored as a variable's value counts as unset, like the number stored for a known
    // folder.
    machine.winsim({"set", "env.APPDATA", "false"});
    EXPECT_EQ(platform::env_var("APPDATA"), std::nullopt);
    without_machine([] { EXPECT_EQ(platform::env_var("SystemRoot"), std::nullopt); });
}

TEST(MachineFacts, PathsAreUtf8Text) {
    // Non-ASCII UTF-8 bytes and a space must come back unchanged through to_path and path_text,
    // and to_path must equal a path built from the same narrow string.
    const std::string text = "/tmp/caf\xC3\xA9/x y";
    EXPECT_EQ(platform::path_text(platform::to_path(text)), text);
    EXPECT_EQ(platform::to_path(text), fs::path(text));
}

TEST(MachineFacts, MemoryStatusFromTheMachineAndItsFault) {
    TestMachine machine({});
    auto memory = platform::memory_status();
    ASSERT_TRUE(memory);
    // The default machine has 16 GiB in total and 8 GiB available, written as shifts by 30.
    EXPECT_EQ(memory->total_phys, 16ull << 30);
    EXPECT_EQ(memory->avail_phys, 8ull << 30);

    machine.winsim({"set", "memory.avail_bytes", "1234"});
    EXPECT_EQ(platform::memory_status()->avail_phys, 1234u);
    machine.winsim({"set", "faults.memory_status_fails", "true"});
    EXPECT_FALSE(platform::memory_status());
    machine.winsim({"set", "faults.memory_status_fails", "false"});
    // A negative total is rejected as a failed status, not turned into a huge unsigned value.
    machine.winsim({"set", "memory.total_bytes", "-1"});
    EXPECT_FALSE(platform::memory_status());
}

// Enabling the privilege succeeds for a non-administrator, but purges count only once the machine
// is set to admin, and then each call adds one.
TEST(MachineFacts, OnlyAnAdministratorsPurgeCounts) {
    TestMachine machine({});
    const auto purges = [&] { return machine.machine().counter("standby_purges"); };
    EXPECT_TRUE(platform::enable_profile_privilege());
    platform::purge_standby_list();
    EXPECT_EQ(purges(), 0u);
    machine.winsim({"set", "admin", "true"});
    platform::purge_standby_list();
    platform::purge_standby_list();
    EXPECT_EQ(purges(), 2u);

    machine.winsim({"set", "faults.profile_privilege_fails", "true"});
    EXPECT_FALSE(platform::enable_profile_privilege());
}

TEST(MachineFacts, TimerRequestsAreCounted) {
    TestMachine machine({});
    // Begin and end calls are counted separately, with no pairing: two begins and one end give 2
    // and 1.
    platform::timer_begin_period(1);
    platform::timer_begin_period(1);
    platform::timer_end_period(1);
    EXPECT_EQ(machine.machine().counter("timer_begin"), 2u);
    EXPECT_EQ(machine.machine().counter("timer_end"), 1u);
}

// In `root`: "folder", "file", and links "to_folder", "to_file" and
// "dangling" (to a missing "gone"); returns the folder's path.
fs::path make_link_tree(const fs::path& root) {
    // The links are made with absolute targets inside `root`; "gone" is never created, so
    // "dangling" stays broken.
    const fs::path folder = root / "folder";
    fs::create_directories(folder);
    norvik::test::write_file(root / "file", "x");
    fs::create_directory_symlink(folder, root / "to_folder");
    fs::create_symlink(root / "file", root / "to_file");
    fs::create_symlink(root / "gone", root / "dangling");
    return folder;
}

TEST(MachineFacts, LinksAreSymbolicLinksNotFollowed) {
    norvik::test::TempDir dir;
    const fs::path folder = make_link_tree(dir.path());
    // is_link looks at the entry itself, so a dangling link counts; a missing path is simply not a
    // link.
    EXPECT_TRUE(platform::is_link(dir.path() / "to_folder"));
    EXPECT_TRUE(platform::is_link(dir.path() / "dangling"));
    EXPECT_FALSE(platform::is_link(folder));
    EXPECT_FALSE(platform::is_link(dir.path() / "file"));
    EXPECT_FALSE(platform::is_link(dir.path() / "missing"));
}

// entry_kind describes the entry without following links, while target_kind follows them; a
// dangling link is a link as an entry but none as a target.
TEST(MachineFacts, PathKindsWithAndWithoutFollowingLinks) {
    using Kind = platform::PathKind;
    norvik::test::TempDir dir;
    const fs::path folder = make_link_tree(dir.path());
    struct Case {
        fs::path path;
        Kind entry;
        Kind target;
    };
    const Case cases[] = {
        {folder, Kind::folder, Kind::folder},
        {dir.path() / "file", Kind::file, Kind::file},
        {dir.path() / "to_folder", Kind::link, Kind::folder},
        {dir.path() / "to_file", Kind::link, Kind::file},
        {dir.path() / "dangling", Kind::link, Kind::none},
        {dir.path() / "missing", Kind::none, Kind::none},
        {dir.path() / "file" / "below", Kind::none, Kind::none},
        {dir.path() / std::string("file\0tail", 9), Kind::none, Kind::none},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::entry_kind(c.path), c.entry) << c.path;
        EXPECT_EQ(platform::target_kind(c.path), c.target) << c.path;
    }
    // A link counts as present whatever its target; unreadable does not count.
    EXPECT_TRUE(platform::is_present(Kind::link));
    EXPECT_FALSE(platform::is_present(Kind::unreadable));
}

TEST(MachineFacts, ResolvedPathsAndSameEntriesFollowLinks) {
    norvik::test::TempDir dir;
    // canonical resolves any links in the temporary folder's own path, so the expected value can
    // equal the fully resolved result.
    const fs::path folder = fs::canonical(dir.path()) / "folder";
    fs::create_directories(folder);
    fs::create_directory_symlink(folder, dir.path() / "to_folder");
    fs::create_symlink(dir.path() / "gone", dir.path() / "dangling");

    EXPECT_EQ(platform::resolved_path(dir.path() / "to_folder").value_or("?"), folder);
    EXPECT_EQ(platform::resolved_path(dir.path() / "to_folder" / ".." / "folder").value_or("?"), folder);
    EXPECT_FALSE(platform::resolved_path(dir.path() / "dangling").has_value());
    EXPECT_TRUE(platform::same_entry(dir.path() / "to_folder", folder));
    EXPECT_FALSE(platform::same_entry(dir.path() / "to_folder", dir.path()));
    // A dangling link is not the same entry even as itself, since it has no target to compare.
    EXPECT_FALSE(platform::same_entry(dir.path() / "dangling", dir.path() / "dangling"));
}

TEST(MachineFacts, CreateFoldersMakesTheMissingOnesAndStopsAtAFile) {
    norvik::test::TempDir dir;
    // The levels are all missing, and one name has a space and one has non-ASCII bytes; every
    // level is created.
    const fs::path deep = dir.path() / "a" / "b c" / "\xc3\xa6";
    ASSERT_TRUE(platform::create_folders(deep));
    EXPECT_EQ(platform::entry_kind(deep), platform::PathKind::folder);
    EXPECT_TRUE(platform::create_folders(deep)) << "a folder already there is fine";
    norvik::test::write_file(dir.path() / "file", "x");
    const auto blocked = platform::create_folders(dir.path() / "file" / "sub");
    ASSERT_FALSE(blocked);
    EXPECT_FALSE(blocked.error().text.empty());
    // A path that is already a file counts as a failure, and the file keeps its content.
    EXPECT_FALSE(platform::create_folders(dir.path() / "file"));
    EXPECT_EQ(platform::read_file(dir.path() / "file").value_or("?"), "x");
}

TEST(MachineFacts, DriveLettersMapIntoTheMachineFolder) {
    TestMachine machine({});
    const fs::path drives = machine.root() / "drives";
    EXPECT_EQ(platform::drive_root('C'), drives / "C");
    // Lower-case letters map to the upper-case folder: 'r' gives drives/R.
    EXPECT_EQ(platform::drive_root('r'), drives / "R");
    EXPECT_EQ(platform::drive_root('A'), drives / "A");
    EXPECT_EQ(platform::drive_root('z'), drives / "Z");
    EXPECT_TRUE(fs::is_directory(platform::drive_root('c')));
    // Digits, separators, a space, NUL, a byte above 127 and '[' are not drive letters. The root
    // returned for each must be one that directory creation cannot bring into being.
    for (const char letter : {'1', '\\', ':', ' ', '\0', '\xC4', '['}) {
        const fs::path root = platform::drive_root(letter);
        std::error_code ec;
        fs::create_directories(root / "made", ec);
        EXPECT_FALSE(fs::exists(root)) << int(letter) << ": " << root;
    }
    // Without a machine folder, the root given for even a valid letter cannot be created either.
    without_machine([] {
        std::error_code ec;
        fs::create_directories(platform::drive_root('C'), ec);
        EXPECT_FALSE(fs::exists(platform::drive_root('C')));
    });
}

TEST(MachineFacts, TheExecutableFolderHoldsTheRunningProgram) {
    auto dir = platform::executable_dir();
    ASSERT_TRUE(dir);
    // The folder must contain the running test binary, platform_tests.
    EXPECT_TRUE(fs::exists(*dir / "platform_tests"));
}

}  // namespace
