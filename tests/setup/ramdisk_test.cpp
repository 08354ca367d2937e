// The RAM disk cache: enable, status, the start-up re-creation, disable.
#include "setup_fixture.hpp"

#include "common/session_store.hpp"
#include "setup/ram_disk.hpp"
#include "setup/ramdisk_commands.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

namespace norvik::setup {
namespace {

namespace fs = std::filesystem;
using norvik::test::read_file;
using norvik::test::write_file;
using test::OrderedJson;
using test::TestMachine;

// The status answer expected while the disk is enabled at R with ImDisk present and 2048 MB
// recommended; it is compared as exact text, so key order and spacing must match what the command
// prints.
constexpr const char* status_active_r =
    "ok {\"active\":true,\"imdisk\":true,\"letter\":\"R\",\"recommend_mb\":2048,\"windows\":true}";

// Reduces the machine's tool log to the tool name of each run, in log order, so a test can check
// which runs happened (an enable that attaches and links gives {"imdisk", "cmd"}) without matching
// their arguments.
std::vector<std::string> tools_run(const TestMachine& machine) {
    std::vector<std::string> tools;
    for (const nlohmann::json& entry : machine.tool_log()) tools.push_back(entry["tool"].get<std::string>());
    return tools;
}

// The machine's own imdisk, run as the user would, behind the program's back.
test::ProgramRun run_imdisk(const TestMachine& machine, const std::vector<std::string>& args) {
    // The machine root goes in through sim::machine_env so the run acts on this test machine; such
    // runs land in the same tool log as the program's own, which is why the -D below is log[2].
    return norvik::test::run_program(machine.machine().system32() / "imdisk.exe", args,
                                     {{sim::machine_env, machine.root().string()}});
}

TEST(RamDisk, EnableStatusRecoverDisable) {
    TestMachine machine;
    const fs::path server_cache = test::demo_paths(machine).app_dir / "data" / "server-cache";
    const fs::path disk = machine.machine().drive('R');

    // Enable and status go in one invocation; an enable that succeeds answers "ok null".
    const std::vector<test::Answer> enabled = test::invoke(machine, {"ramdisk_enable", "{}", "ramdisk_status", "{}"});
    ASSERT_EQ(enabled.size(), 2u);
    EXPECT_EQ(enabled[0].line, "ok null");
    EXPECT_EQ(enabled[1].line, status_active_r);
    EXPECT_TRUE(fs::is_symlink(server_cache));
    EXPECT_EQ(fs::read_symlink(server_cache), disk / "NorvikCache");
    EXPECT_TRUE(fs::is_directory(disk / "NorvikCache"));
    EXPECT_TRUE(fs::is_empty(disk / "NorvikCache")) << "the RAM disk starts empty";
    EXPECT_EQ(session_get("ramdisk"), "1");
    EXPECT_EQ(session_get("ramdisk_letter"), "R");
    const nlohmann::json disks = machine.machine().load("ramdisks.json");
    // 2048ull << 20 is 2048 MiB in bytes, the same size as the "2048M" argument checked in log[0].
    EXPECT_EQ(disks["R"]["size_bytes"], 2048ull << 20);
    EXPECT_EQ(disks["R"]["label"], "NorvikRAM");

    // The disk goes (a reboot, say): the status still says active, and the
    // start-up hook attaches a new one at the same letter.
    ASSERT_EQ(run_imdisk(machine, {"-D", "-m", "R:"}).exit_code, 0);
    // The drive is gone, yet the next status still reads active: it is judged by the flag and the
    // junction, not by the drive (see StatusNeedsFlagAndJunction).
    EXPECT_FALSE(fs::exists(disk));
    EXPECT_EQ(test::invoke_one(machine, "ramdisk_status").line, status_active_r);
    // The hook runs before the status command and adds no answer of its own, so one line comes
    // back.
    const std::vector<test::Answer> recovered = test::invoke(machine, {"--setup-hook", "ramdisk_status", "{}"});
    ASSERT_EQ(recovered.size(), 1u);
    EXPECT_EQ(recovered[0].line, status_active_r);
    // is_directory follows the junction, so it holds only once the target on R exists again.
    EXPECT_TRUE(fs::is_directory(server_cache)) << "the junction points to a disk again";

    // This file is written through the junction onto the RAM disk, so the disable below takes it
    // away with the disk and leaves server_cache an empty plain folder.
    write_file(server_cache / "cached.rpf", "x");
    EXPECT_EQ(test::invoke_one(machine, "ramdisk_disable").line, "ok null");
    EXPECT_FALSE(fs::is_symlink(server_cache));
    EXPECT_TRUE(fs::is_directory(server_cache));
    EXPECT_TRUE(fs::is_empty(server_cache));
    EXPECT_FALSE(fs::exists(disk)) << "detached with what it held";
    EXPECT_EQ(session_get("ramdisk"), "0");
    EXPECT_EQ(session_get("ramdisk_letter"), "R") << "the letter stays";
    EXPECT_EQ(test::invoke_one(machine, "ramdisk_status").line,
              "ok {\"active\":false,\"imdisk\":true,\"letter\":\"R\",\"recommend_mb\":2048,\"windows\":true}");

    // Five runs: 0 attaches at enable, 1 makes the junction, 2 is the manual detach, 3 is the
    // hook's re-attach, 4 detaches at disable; the hook runs no second mklink because the junction
    // was still there.
    const std::vector<nlohmann::json> log = machine.tool_log();
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0]["args"], nlohmann::json({"-a", "-s", "2048M", "-m", "R:", "-p", "/fs:ntfs /q /y /v:NorvikRAM"}));
    // The junction is made by cmd's mklink /J, from the cache folder to NorvikCache on the new
    // drive.
    EXPECT_EQ(log[1]["args"], nlohmann::json({"/d", "/v:off", "/c", "mklink", "/J", server_cache.string(), (disk / "NorvikCache").string()}));
    EXPECT_EQ(log[3]["args"], log[0]["args"]) << "re-created at start";
    EXPECT_EQ(log[4]["args"], nlohmann::json({"-D", "-m", "R:"}));
}

// With a folder already at R the enable moves on to Q; once every letter in RAMDISK_LETTERS is
// taken it fails before any tool runs and the stored letter keeps its last value.
TEST(RamDisk, TakesTheFirstFreeLetter) {
    TestMachine machine;
    fs::create_directories(machine.machine().drive('R'));
    ASSERT_EQ(*ramdisk_enable(), nullptr);
    EXPECT_EQ(session_get("ramdisk_letter"), "Q");

    ASSERT_EQ(*ramdisk_disable(), nullptr);
    for (const char letter : RAMDISK_LETTERS) fs::create_directories(machine.machine().drive(letter));
    const std::size_t runs = machine.tool_log().size();
    EXPECT_EQ(ramdisk_enable().error(), "No free drive letter");
    EXPECT_EQ(machine.tool_log().size(), runs) << "nothing is created";
    EXPECT_EQ(session_get("ramdisk_letter"), "Q");
}

// A second enable with the disk and junction in place runs nothing; when only the junction is
// missing it reruns mklink alone and reuses R instead of attaching another disk.
TEST(RamDisk, SecondEnableUsesTheAttachedDisk) {
    TestMachine machine;
    const fs::path server_cache = test::demo_paths(machine).app_dir / "data" / "server-cache";
    const fs::path cache_on_disk = machine.machine().drive('R') / "NorvikCache";
    ASSERT_EQ(*ramdisk_enable(), nullptr);
    ASSERT_EQ(*ramdisk_enable(), nullptr);
    EXPECT_EQ(tools_run(machine), (std::vector<std::string>{"imdisk", "cmd"})) << "nothing new is attached";

    // The junction went by hand: it is made again, to the same disk.
    fs::remove(server_cache);
    fs::create_directory(server_cache);
    ASSERT_EQ(*ramdisk_enable(), nullptr);
    EXPECT_EQ(tools_run(machine), (std::vector<std::string>{"imdisk", "cmd", "cmd"}));
    EXPECT_EQ(fs::read_symlink(server_cache), cache_on_disk);
    // One entry in ramdisks.json means one disk still holds memory.
    EXPECT_EQ(machine.machine().load("ramdisks.json").size(), 1u);
    EXPECT_EQ(session_get("ramdisk_letter"), "R");

    ASSERT_EQ(*ramdisk_disable(), nullptr);
    EXPECT_TRUE(machine.machine().load("ramdisks.json").empty()) << "no disk left holding memory";
}

// Both refusals come before any tool run; with no letter ever stored, status reports letter as
// null.
TEST(RamDisk, EnableRefusals) {
    {
        TestMachine machine({});
        EXPECT_EQ(ramdisk_enable().error(), "FiveM install not found");
    }
    TestMachine machine({"--demo", "--no-imdisk"});
    EXPECT_EQ(ramdisk_enable().error(), "ImDisk is not installed");
    EXPECT_EQ(test::invoke_one(machine, "ramdisk_status").line,
              "ok {\"active\":false,\"imdisk\":false,\"letter\":null,\"recommend_mb\":2048,\"windows\":true}");
    EXPECT_TRUE(machine.tool_log().empty());
}

// An existing link at server_cache is replaced as a link: the folder it led to and its file stay.
TEST(RamDisk, EnableReplacesAnOldJunctionWithoutTouchingItsTarget) {
    TestMachine machine;
    const fs::path server_cache = test::demo_paths(machine).app_dir / "data" / "server-cache";
    const fs::path old_target = machine.root() / "old-target";
    write_file(old_target / "kept.bin", "kept");
    fs::remove_all(server_cache);
    fs::create_directory_symlink(old_target, server_cache);

    ASSERT_EQ(*ramdisk_enable(), nullptr);
    EXPECT_EQ(fs::read_symlink(server_cache), machine.machine().drive('R') / "NorvikCache");
    EXPECT_EQ(read_file(old_target / "kept.bin"), "kept");
}

// The old cache folder is removed without following the link nested inside it, so the file it
// leads to survives.
TEST(RamDisk, OldCacheGoesWithoutFollowingLinksInside) {
    TestMachine machine;
    const fs::path server_cache = test::demo_paths(machine).app_dir / "data" / "server-cache";
    const fs::path outside = machine.root() / "outside";
    write_file(outside / "kept.bin", "kept");
    fs::create_directory_symlink(outside, server_cache / "nested" / "link");

    ASSERT_EQ(*ramdisk_enable(), nullptr);
    EXPECT_EQ(read_file(outside / "kept.bin"), "kept");
    EXPECT_TRUE(fs::is_empty(server_cache)) << "the junction's target is the empty disk";
}

// With a file in the way, mklink's own message, CRLF included, becomes the error; the disk
// attached for this enable is detached again and the flag is never written.
TEST(RamDisk, FileInTheWayDetachesTheDiskAgain) {
    TestMachine machine;
    const fs::path server_cache = test::demo_paths(machine).app_dir / "data" / "server-cache";
    fs::remove_all(server_cache);
    write_file(server_cache, "a file named server-cache");

    EXPECT_EQ(ramdisk_enable().error(), "Cannot create a file when that file already exists.\r\n");
    EXPECT_TRUE(machine.machine().load("ramdisks.json").empty()) << "the disk of the failed enable is gone";
    EXPECT_EQ(session_get("ramdisk"), std::nullopt);
    fs::remove(server_cache);
    ASSERT_EQ(*ramdisk_enable(), nullptr);
    // R is picked again, which shows the failed enable left no drive behind.
    EXPECT_EQ(session_get("ramdisk_letter"), "R") << "the letter is free again";
}

// active needs the flag "1" and the junction both; the letter is reported as stored, not cut to
// one character.
TEST(RamDisk, StatusNeedsFlagAndJunction) {
    TestMachine machine;
    ASSERT_EQ(*ramdisk_enable(), nullptr);
    const fs::path server_cache = test::demo_paths(machine).app_dir / "data" / "server-cache";
    EXPECT_TRUE(session_set("ramdisk", "0"));
    EXPECT_EQ((*ramdisk_status())["active"], false) << "junction without the flag";
    EXPECT_TRUE(session_set("ramdisk", "1"));
    fs::remove(server_cache);
    EXPECT_EQ((*ramdisk_status())["active"], false) << "flag without the junction";
    EXPECT_TRUE(session_set("ramdisk_letter", "QR"));
    EXPECT_EQ((*ramdisk_status())["letter"], "QR") << "reported whole";
}

// Each part starts from what the one before left behind; the tool log stays empty until the manual
// attach.
TEST(RamDisk, DisableEdgeCases) {
    TestMachine machine;
    const fs::path server_cache = test::demo_paths(machine).app_dir / "data" / "server-cache";
    fs::remove_all(server_cache);

    // Without a stored letter: no detach, the folder is made, the flag drops.
    EXPECT_TRUE(session_set("ramdisk", "1"));
    EXPECT_EQ(*ramdisk_disable(), nullptr);
    EXPECT_TRUE(machine.tool_log().empty());
    EXPECT_TRUE(fs::is_directory(server_cache));
    EXPECT_EQ(session_get("ramdisk"), "0");

    // A letter with no drive behind it: nothing to detach.
    EXPECT_TRUE(session_set("ramdisk_letter", "Q"));
    EXPECT_EQ(*ramdisk_disable(), nullptr);
    EXPECT_TRUE(machine.tool_log().empty());

    // Only the first character of a longer letter counts.
    ASSERT_EQ(run_imdisk(machine, {"-a", "-s", "1M", "-m", "Q:", "-p", "/fs:ntfs /q /y /v:NorvikRAM"}).exit_code, 0);
    EXPECT_TRUE(session_set("ramdisk_letter", "QR"));
    EXPECT_EQ(*ramdisk_disable(), nullptr);
    EXPECT_EQ(machine.tool_log().back()["args"], nlohmann::json({"-D", "-m", "Q:"}));
    EXPECT_TRUE(machine.machine().load("ramdisks.json").empty());

    // The folder cannot be made: the disk and the settings stay.
    EXPECT_TRUE(session_set("ramdisk", "1"));
    fs::remove_all(server_cache);
    write_file(server_cache, "in the way");
    const std::size_t runs = machine.tool_log().size();
    const std::string error = ramdisk_disable().error();
    EXPECT_NE(error.find("(os error "), std::string::npos) << error;
    EXPECT_EQ(machine.tool_log().size(), runs);
    EXPECT_EQ(session_get("ramdisk"), "1");
}

// The expectations fit one eighth of the total in MB, held between 1024 and 4096: 6 GiB gives 768,
// raised to 1024; 64 GiB gives 8192, cut to 4096; 16 GiB plus 8 MiB less one byte is just under
// 2049, and 2048 shows it is rounded down.
TEST(RamDisk, SizeFollowsPhysicalMemory) {
    TestMachine machine;
    struct Case {
        std::uint64_t total_bytes;
        std::uint64_t mb;
    };
    const Case cases[] = {
        {16ull << 30, 2048}, {6ull << 30, 1024}, {8ull << 30, 1024},     {64ull << 30, 4096},
        {32ull << 30, 4096}, {24ull << 30, 3072}, {(16ull << 30) + (8ull << 20) - 1, 2048},
    };
    for (const Case& c : cases) {
        machine.winsim({"set", "memory.total_bytes", std::to_string(c.total_bytes)});
        EXPECT_EQ(ram_disk_size_mb(), c.mb) << c.total_bytes;
    }
    // When the memory query fails the size falls back to 1024, and status recommends the same
    // number.
    machine.winsim({"set", "faults.memory_status_fails", "true"});
    EXPECT_EQ(ram_disk_size_mb(), 1024u);
    EXPECT_EQ((*ramdisk_status())["recommend_mb"], 1024);
}

// Where the tool is run from: the machine's Path, whatever SystemRoot says.
TEST(RamDisk, ImdiskIsLookedForWhereItIsRun) {
    TestMachine machine;
    const fs::path tool = machine.machine().system32() / "imdisk.exe";
    EXPECT_TRUE(imdisk_installed());
    const fs::path elsewhere = machine.root() / "Windows" / "System32";
    fs::create_directories(elsewhere);
    fs::copy_file(tool, elsewhere / "imdisk.exe");
    machine.winsim({"set", "env.SystemRoot", nlohmann::json((machine.root() / "Windows").string()).dump()});
    EXPECT_TRUE(imdisk_installed()) << "SystemRoot names another folder";
    machine.winsim({"unset", "env.SystemRoot"});
    EXPECT_TRUE(imdisk_installed());

    fs::remove(tool);
    machine.winsim({"set", "env.SystemRoot", nlohmann::json((machine.root() / "Windows").string()).dump()});
    EXPECT_FALSE(imdisk_installed()) << "a copy under SystemRoot that no run would start";
    fs::create_directory(tool);
    EXPECT_FALSE(imdisk_installed()) << "a folder is not the tool";
}

// Re-creation needs the flag to be exactly "1", a non-empty letter, a junction in place and no
// drive at that letter; only the letter's first character is used, so "Rx" re-creates R.
TEST(SetupHook, RecreatesOnlyAnEnabledDiskThatIsGone) {
    struct Case {
        const char* name;
        std::optional<std::string> flag;
        std::optional<std::string> letter;
        bool drive_exists;
        bool junction;
        bool creates;
    };
    const Case cases[] = {
        {"enabled_and_gone", "1", "R", false, true, true},
        {"first_character_counts", "1", "Rx", false, true, true},
        {"junction_gone", "1", "R", false, false, false},
        {"drive_still_there", "1", "R", true, true, false},
        {"flag_off", "0", "R", false, true, false},
        {"flag_absent", std::nullopt, "R", false, true, false},
        {"flag_padded", " 1", "R", false, true, false},
        {"flag_other_text", "yes", "R", false, true, false},
        {"letter_absent", "1", std::nullopt, false, true, false},
        {"letter_empty", "1", "", false, true, false},
    };
    for (const Case& c : cases) {
        TestMachine machine;
        if (c.flag) { EXPECT_TRUE(session_set("ramdisk", *c.flag)); }
        if (c.letter) { EXPECT_TRUE(session_set("ramdisk_letter", *c.letter)); }
        if (c.drive_exists) fs::create_directories(machine.machine().drive('R'));
        if (c.junction) {
            const fs::path server_cache = test::demo_paths(machine).app_dir / "data" / "server-cache";
            fs::remove_all(server_cache);
            fs::create_directory_symlink(machine.machine().drive('R') / "NorvikCache", server_cache);
        }
        recover_ram_disk();
        EXPECT_EQ(tools_run(machine), c.creates ? std::vector<std::string>{"imdisk"} : std::vector<std::string>{})
            << c.name;
        if (c.creates) {
            EXPECT_TRUE(fs::is_directory(machine.machine().drive('R') / "NorvikCache")) << c.name;
            // args[2] is the size after "-a" and "-s"; the default machine's memory gives 2048M.
            EXPECT_EQ(machine.tool_log()[0]["args"][2], "2048M") << c.name;
        }
    }
}

// Without ImDisk the hook's re-creation fails quietly: the status command still answers ok,
// nothing runs, and both settings keep their values.
TEST(SetupHook, FailedRecreationChangesNoSetting) {
    TestMachine machine({"--demo", "--no-imdisk"});
    EXPECT_TRUE(session_set("ramdisk", "1"));
    EXPECT_TRUE(session_set("ramdisk_letter", "R"));
    const fs::path server_cache = test::demo_paths(machine).app_dir / "data" / "server-cache";
    fs::remove_all(server_cache);
    fs::create_directory_symlink(machine.machine().drive('R') / "NorvikCache", server_cache);
    const test::Answer status = test::invoke(machine, {"--setup-hook", "ramdisk_status", "{}"}).at(0);
    EXPECT_TRUE(status.ok);
    EXPECT_EQ(session_get("ramdisk"), "1");
    EXPECT_EQ(session_get("ramdisk_letter"), "R");
    EXPECT_TRUE(machine.tool_log().empty());
}

}  // namespace
}  // namespace norvik::setup
