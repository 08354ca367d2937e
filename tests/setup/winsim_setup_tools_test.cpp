// The simulated machine's cmd and imdisk, run as the program runs them.
#include "setup_fixture.hpp"

#include "platform/sim/raw_command_line.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace norvik::setup {
namespace {

namespace fs = std::filesystem;
using norvik::test::ProgramRun;
using test::TestMachine;

// Starts the simulated tool from the machine's system32 as a child process, with the machine root
// in the environment, as the program under test does.
ProgramRun run_tool(const TestMachine& machine, const char* tool, const std::vector<std::string>& args) {
    return norvik::test::run_program(machine.machine().system32() / tool, args,
                                     {{sim::machine_env, machine.root().string()}});
}

TEST(WinsimImdisk, AttachesFormatsAndDetaches) {
    TestMachine machine({});
    const fs::path disk = machine.machine().drive('R');
    // -s gives the size, -m the drive letter, and -p the format options. The /v: label and the
    // size of 2048 * 2^20 = 2147483648 bytes both show up in ramdisks.json below.
    const ProgramRun attach =
        run_tool(machine, "imdisk.exe", {"-a", "-s", "2048M", "-m", "R:", "-p", "/fs:ntfs /q /y /v:NorvikRAM"});
    EXPECT_EQ(attach.exit_code, 0) << attach.err;
    EXPECT_EQ(attach.out,
              "Creating device...\r\nCreated device 0: R: -> Image in memory\r\nFormatting disk R:...\r\n"
              "The type of the file system is RAW.\r\nThe new file system is NTFS.\r\nQuickFormatting 2.0 GB\r\n"
              "Creating file system structures.\r\nFormat complete.\r\nNotifying applications...\r\nDone.\r\n");
    EXPECT_TRUE(fs::is_directory(disk));
    // A freshly formatted disk is an empty folder.
    EXPECT_TRUE(fs::is_empty(disk));
    EXPECT_EQ(machine.machine().load("ramdisks.json"),
              nlohmann::json::parse(R"({"R":{"device":0,"size_bytes":2147483648,"filesystem":"NTFS","label":"NorvikRAM"}})"));

    // The lowercase "r:" still clashes with R:, so drive letters are matched regardless of case.
    const ProgramRun again = run_tool(machine, "imdisk.exe", {"-a", "-s", "1G", "-m", "r:"});
    EXPECT_NE(again.exit_code, 0);
    EXPECT_EQ(again.err, "Drive letter R: is already in use.\r\n");

    // Writing a nested file shows that detaching removes the disk's contents along with the drive
    // folder.
    norvik::test::write_file(disk / "dir" / "file", "gone with the disk");
    const ProgramRun detach = run_tool(machine, "imdisk.exe", {"-D", "-m", "R:"});
    EXPECT_EQ(detach.exit_code, 0) << detach.err;
    EXPECT_EQ(detach.out, "Forcing dismount...\r\nRemoving device...\r\nRemoving mountpoint...\r\nDone.\r\n");
    EXPECT_FALSE(fs::exists(disk));
    EXPECT_EQ(machine.machine().load("ramdisks.json"), nlohmann::json::object());

    // A second detach finds no device, fails with exit code 1 and writes a message.
    const ProgramRun none = run_tool(machine, "imdisk.exe", {"-D", "-m", "R:"});
    EXPECT_EQ(none.exit_code, 1);
    EXPECT_EQ(none.err, "No such device.\r\n");
}

TEST(WinsimImdisk, RefusesWhatItDoesNotKnow) {
    TestMachine machine({});
    struct Case {
        std::vector<std::string> args;
        int exit_code;
    };
    // Each case expects a specific exit code: 9 for a bad or taken mount point, 1 for bad size or
    // command arguments, and 11 for a size beyond the machine's memory.
    const Case cases[] = {
        {{"-a", "-s", "2048M", "-m", "C:"}, 9},   // the system drive is in use
        {{"-a", "-s", "2048M", "-m", "RR:"}, 9},  // not a drive letter
        {{"-a", "-s", "2048M"}, 9},               // no mount point
        {{"-a", "-s", "20X", "-m", "R:"}, 1},     // size unit unknown
        {{"-a", "-m", "R:"}, 1},                  // no size
        {{"-a", "-s", "1T", "-m", "R:"}, 11},     // more than the machine's memory
        {{"-l"}, 1},
        {{}, 1},
        {{"-D", "-m", "C:"}, 1},  // only RAM disks detach
    };
    for (const Case& c : cases) {
        const ProgramRun run = run_tool(machine, "imdisk.exe", c.args);
        EXPECT_EQ(run.exit_code, c.exit_code) << testing::PrintToString(c.args) << run.err;
        // Every refusal must explain itself on stderr.
        EXPECT_FALSE(run.err.empty());
    }
    // None of the failed attaches left an R drive behind, and the system drive survives the
    // refused detach.
    EXPECT_FALSE(fs::exists(machine.machine().drive('R')));
    EXPECT_TRUE(fs::is_directory(machine.machine().drive('C')));
}

TEST(WinsimImdisk, SizeUnitsAreBinary) {
    TestMachine machine({});
    const std::pair<const char*, std::uint64_t> cases[] = {
        {"1024K", 1ull << 20}, {"3m", 3ull << 20}, {"2G", 2ull << 30}, {"65536", 65536}};
    // Each size goes to its own letter, M to P, so the attaches do not clash.
    char letter = 'M';
    for (const auto& [size, bytes] : cases) {
        const std::string mount = std::string(1, letter) + ":";
        ASSERT_EQ(run_tool(machine, "imdisk.exe", {"-a", "-s", size, "-m", mount}).exit_code, 0) << size;
        EXPECT_EQ(machine.machine().load("ramdisks.json")[std::string(1, letter)]["size_bytes"], bytes) << size;
        ++letter;
    }
}

TEST(WinsimCmd, MakesJunctionsOnly) {
    TestMachine machine({});
    const fs::path link = machine.root() / "link";
    const fs::path target = machine.root() / "drives" / "R" / "NorvikCache";
    const ProgramRun made = run_tool(machine, "cmd.exe", {"/c", "mklink", "/J", link.string(), target.string()});
    EXPECT_EQ(made.exit_code, 0) << made.err;
    EXPECT_EQ(made.out, "Junction created for " + link.string() + " <<===>> " + target.string() + "\r\n");
    EXPECT_EQ(fs::read_symlink(link), target) << "a junction may point to a folder that is not there yet";

    // cmd's switch and command names are matched regardless of case. A second junction at the same
    // path fails.
    const ProgramRun exists = run_tool(machine, "cmd.exe", {"/C", "MKLINK", "/j", link.string(), target.string()});
    EXPECT_EQ(exists.exit_code, 1);
    EXPECT_EQ(exists.err, "Cannot create a file when that file already exists.\r\n");

    // With the marker first, the rest arrives as one command-line string. The simulated cmd's
    // quote handling must then keep "a & b" as one path instead of treating & as a command
    // separator.
    const ProgramRun quoted = run_tool(machine, "cmd.exe",
                                       {std::string(sim::raw_command_line_marker),
                                        "/c mklink /J \"" + (machine.root() / "a & b").string() + "\" \"" +
                                            target.string() + "\""});
    EXPECT_EQ(quoted.exit_code, 0) << quoted.err;
    EXPECT_EQ(fs::read_symlink(machine.root() / "a & b"), target);

    const ProgramRun no_parent =
        run_tool(machine, "cmd.exe", {"/c", "mklink", "/J", (machine.root() / "no" / "link").string(), target.string()});
    EXPECT_EQ(no_parent.exit_code, 1);
    EXPECT_EQ(no_parent.err, "The system cannot find the path specified.\r\n");

    // mklink with only one path is refused.
    EXPECT_EQ(run_tool(machine, "cmd.exe", {"/c", "mklink", link.string()}).exit_code, 1);
    const ProgramRun other = run_tool(machine, "cmd.exe", {"/c", "dir"});
    EXPECT_EQ(other.exit_code, 1);
    // Any command other than mklink is reported as not recognized.
    EXPECT_TRUE(other.err.starts_with("'dir' is not recognized")) << other.err;
}

}  // namespace
}  // namespace norvik::setup
