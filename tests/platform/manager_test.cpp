// winsim as the machine manager: init (plain and demo), proc, reg, set,
// unset, state, and its answers to bad command lines.
#include "../support/test_machine.hpp"

#include "platform/platform.hpp"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
namespace platform = norvik::platform;
using norvik::test::ProgramRun;
using norvik::test::TempDir;
using norvik::test::TestMachine;
using norvik::test::read_file;

// Runs the winsim binary and returns its exit code and both streams, so tests can check failures;
// machine.winsim returns only the output text. NORVIK_MACHINE goes into the map passed to
// run_program only when a machine path is given.
ProgramRun winsim_run(const std::vector<std::string>& args, const fs::path& machine = {}) {
    std::map<std::string, std::string> env;
    if (!machine.empty()) env["NORVIK_MACHINE"] = machine.string();
    return norvik::test::run_program(norvik::test::winsim_path(), args, env);
}

// An empty flag list gives a plain machine. The no-argument TestMachine in the demo test gets
// FiveM as well.
TEST(WinsimInit, APlainMachine) {
    TestMachine machine({});
    const nlohmann::json settings = machine.machine().settings();
    EXPECT_EQ(settings["user"], "me");
    EXPECT_EQ(settings["admin"], false);
    const fs::path c = machine.root() / "drives" / "C";
    for (const fs::path& folder : {c / "Users/me/AppData/Roaming", c / "Users/me/AppData/Local",
                                   c / "Users/me/Documents", c / "Windows/System32"}) {
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
    }
    // Path joins System32 and then Windows with the Windows separator ';'. Both are host paths
    // under drives/C.
    EXPECT_EQ(settings["env"]["Path"], (c / "Windows/System32").string() + ";" + (c / "Windows").string());
    EXPECT_EQ(settings["env"]["LOCALAPPDATA"], (c / "Users/me/AppData/Local").string());
    // Each tool name must be a symlink that resolves to the very winsim binary, so every one of
    // these names runs the same program.
    for (const char* tool : {"tasklist.exe", "powercfg.exe", "sc.exe", "cmd.exe", "imdisk.exe"}) {
        const fs::path link = c / "Windows/System32" / tool;
        ASSERT_TRUE(fs::is_symlink(link)) << tool;
        // The target must be absolute because a relative link target would be resolved against
        // System32, not against the test's working folder.
        EXPECT_TRUE(fs::read_symlink(link).is_absolute()) << tool;
        EXPECT_TRUE(fs::equivalent(link, norvik::test::winsim_path())) << tool;
    }
    // A plain machine starts with an empty registry object, no processes and an empty tool log.
    // The FiveM folder and key belong only to the demo machine.
    EXPECT_TRUE(machine.machine().load("registry.json").is_object());
    EXPECT_EQ(machine.machine().load("processes.json")["processes"], nlohmann::json::array());
    EXPECT_EQ(read_file(machine.root() / "tools.log"), "");
    EXPECT_FALSE(fs::exists(c / "Users/me/AppData/Local/FiveM"));
    EXPECT_FALSE(platform::reg_open(platform::Hive::current_user, "SOFTWARE\\CitizenFX\\FiveM",
                                    platform::key_access::read));
}

// Both flags work in one init. --no-imdisk drops just imdisk.exe and leaves the other System32
// tools.
TEST(WinsimInit, FlagsForAdministratorAndMissingImDisk) {
    TestMachine admin({"--admin", "--no-imdisk"});
    EXPECT_TRUE(admin.machine().is_admin());
    EXPECT_FALSE(fs::exists(admin.machine().system32() / "imdisk.exe"));
    EXPECT_TRUE(fs::exists(admin.machine().system32() / "cmd.exe"));
}

TEST(WinsimInit, TheDemoMachineHasFiveMInstalled) {
    // TestMachine with no flag list builds the demo machine, which has FiveM installed.
    TestMachine machine;
    const fs::path local = machine.machine().drive('C') / "Users/me/AppData/Local";
    const fs::path roaming = machine.machine().drive('C') / "Users/me/AppData/Roaming";
    const fs::path fivem = local / "FiveM";

    auto key = platform::reg_open(platform::Hive::current_user, "SOFTWARE\\CitizenFX\\FiveM",
                                  platform::key_access::read);
    ASSERT_TRUE(key);
    auto location = platform::reg_query(*key, "Last Run Location");
    ASSERT_TRUE(location);
    EXPECT_EQ(location->type, platform::reg_type::sz);
    // reg get prints the type, a space, the value and a newline, then a second line. The substr
    // keeps only the first line: 7 characters for "REG_SZ " plus the path plus 1 for '\n'.
    EXPECT_EQ(machine.winsim({"reg", "get", "HKCU\\SOFTWARE\\CitizenFX\\FiveM", "Last Run Location"})
                  .substr(0, 7 + fivem.string().size() + 1),
              "REG_SZ " + fivem.string() + "\n");

    EXPECT_TRUE(fs::is_regular_file(fivem / "FiveM.exe"));
    for (const char* folder : {"data/server-cache", "data/server-cache-priv", "data/nui-storage", "data/cache",
                               "crashes", "logs", "data/game-storage"}) {
        const fs::path path = fivem / "FiveM.app" / folder;
        // Every cache and log folder must hold exactly 5632 bytes, summed over all regular files
        // at any depth.
        std::uintmax_t bytes = 0;
        for (const auto& entry : fs::recursive_directory_iterator(path)) {
            if (entry.is_regular_file()) bytes += entry.file_size();
        }
        EXPECT_EQ(bytes, 5632u) << folder;
    }

    const std::string xml = read_file(roaming / "CitizenFX/gta5_settings.xml");
    // The settings XML uses CRLF line ends throughout, and the demo writes specific values the
    // program under test can read back.
    EXPECT_TRUE(xml.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Settings>\r\n")) << xml;
    EXPECT_NE(xml.find("\r\n    <ReflectionMSAA value=\"0\" />\r\n    <SSAO value=\"2\" />\r\n"), std::string::npos);
    EXPECT_NE(xml.find("  <VideoCardDescription>NVIDIA GeForce RTX 3070</VideoCardDescription>\r\n"),
              std::string::npos);
    EXPECT_TRUE(xml.ends_with("</Settings>\r\n"));
    // Walks every LF in the file. Each one must follow a CR, so a single bare LF fails with its
    // byte offset.
    for (std::size_t at = xml.find('\n'); at != std::string::npos; at = xml.find('\n', at + 1)) {
        ASSERT_EQ(xml[at - 1], '\r') << "bare LF at byte " << at;
    }
    const std::string cfg = read_file(roaming / "CitizenFX/fivem.cfg");
    // fivem.cfg uses bare LF line ends, unlike the XML beside it.
    EXPECT_TRUE(cfg.starts_with("seta \"cl_drawFPS\" \"0\"\nseta \"profile_sfxVolume\" \"8\"\n")) << cfg;
    EXPECT_NE(cfg.find("seta \"str_maxVehicleTextureRes\" \"2048\"\n"), std::string::npos);
}

TEST(WinsimInit, RefusesAFolderThatHoldsAMachine) {
    TestMachine machine({});
    // set takes a JSON value, so a string needs its own quotes: "\"kept\"" stores the string kept.
    machine.winsim({"set", "user", "\"kept\""});
    // init must refuse a folder that already holds a machine, even with --demo. The later check
    // shows the user set above survives untouched.
    const ProgramRun again = winsim_run({"init", "--demo", machine.root().string()});
    EXPECT_EQ(again.exit_code, 1);
    EXPECT_NE(again.err.find("already holds a machine"), std::string::npos) << again.err;
    EXPECT_EQ(machine.machine().settings()["user"], "kept");
}

TEST(Winsim, BadCommandLinesGetTheUsageAndExitCode2) {
    TestMachine machine({});
    // Each line is malformed. Examples: 4294967296 is one past the largest DWORD,
    // 18446744073709551616 is one past the largest QWORD, "123" is an odd count of hex digits,
    // --fps needs a non-negative number and --memory-kb a whole one.
    const std::vector<std::vector<std::string>> cases{
        {},
        {"frobnicate"},
        {"init"},
        {"init", "--bogus", "x"},
        {"init", "a", "b"},
        {"proc"},
        {"proc", "start"},
        {"proc", "start", "x.exe", "--fps"},
        {"proc", "start", "x.exe", "--fps", "fast"},
        {"proc", "start", "x.exe", "--fps", "-3"},
        {"proc", "start", "x.exe", "--memory-kb", "1.5"},
        {"proc", "kill", "x.exe"},
        {"reg", "set", "HKCU\\X", "v", "REG_DWORD"},
        {"reg", "set", "HKCU\\X", "v", "REG_DWORD", "4294967296"},
        {"reg", "set", "HKCU\\X", "v", "REG_DWORD", "-1"},
        {"reg", "set", "HKCU\\X", "v", "REG_DWORD", "12abc"},
        {"reg", "set", "HKCU\\X", "v", "REG_DWORD", "0x"},
        {"reg", "set", "HKCU\\X", "v", "REG_QWORD", "18446744073709551616"},
        {"reg", "set", "HKCU\\X", "v", "REG_BINARY", "0g"},
        {"reg", "set", "HKCU\\X", "v", "REG_BINARY", "123"},
        {"reg", "set", "HKCU\\X", "v", "REG_SZ", "a", "b"},
        {"reg", "set", "HKCU\\X", "v", "REG_FOO", "1"},
        {"reg", "set", "HKCU\\X", "v", "REG_LINK", "1"},
        {"reg", "set", "HKCU\\X", "v", "REG_DWORD", "--hex", "zz"},
        {"reg", "set", "HKXX\\X", "v", "REG_DWORD", "1"},
        {"reg", "get", "HKCU\\X"},
        {"reg", "delete", "HKCU"},
        {"set", "admin"},
        {"set", "a..b", "1"},
        {"unset"},
    };
    for (const auto& args : cases) {
        // The machine is passed, so failures come from the command line itself, not from a missing
        // machine.
        const ProgramRun run = winsim_run(args, machine.root());
        std::string line;
        // Rebuilds the argument list as text, so a failure names the case that did not exit with
        // 2.
        for (const std::string& arg : args) line += arg + " ";
        EXPECT_EQ(run.exit_code, 2) << line;
        EXPECT_NE(run.err.find("usage: winsim"), std::string::npos) << line;
    }
    // No bad line may leave state behind: no process started and no key X created.
    EXPECT_EQ(machine.machine().load("processes.json")["processes"], nlohmann::json::array());
    EXPECT_FALSE(platform::reg_open(platform::Hive::current_user, "X", platform::key_access::read));
}

TEST(Winsim, CommandsNeedAMachine) {
    TempDir dir;
    // The folder exists but was never initialised, which is a runtime failure (exit 1), not a
    // usage error (exit 2).
    const ProgramRun run = winsim_run({"state"}, dir.path());
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("no simulated machine"), std::string::npos) << run.err;
    TestMachine machine({});
    // --machine before the command overrides NORVIK_MACHINE, which here points at the empty
    // folder.
    const ProgramRun by_flag = winsim_run({"--machine", machine.root().string(), "proc", "start", "a.exe"}, dir.path());
    EXPECT_EQ(by_flag.exit_code, 0) << by_flag.err;
    EXPECT_EQ(machine.machine().load("processes.json")["processes"].size(), 1u);
}

TEST(WinsimProc, StartStopAndList) {
    TestMachine machine({});
    // Pids start at 4242 and step by 4. A FiveM.exe start with no options gets fps=60 and
    // memory_kb=812344.
    EXPECT_EQ(machine.winsim({"proc", "start", "FiveM.exe"}), "4242\n");
    EXPECT_EQ(machine.winsim({"proc", "start", "FiveM.exe", "--fps", "144.5"}), "4246\n");
    EXPECT_EQ(machine.winsim({"proc", "start", "other.exe", "--memory-kb", "5"}), "4250\n");
    EXPECT_EQ(machine.winsim({"proc", "list"}),
              "4242 FiveM.exe fps=60 memory_kb=812344\n"
              "4246 FiveM.exe fps=144.5 memory_kb=812344\n"
              "4250 other.exe fps=60 memory_kb=5\n");

    // stop matches the image name without regard to letter case and ends every match, so both
    // FiveM.exe entries go.
    machine.winsim({"proc", "stop", "FIVEM.EXE"});
    EXPECT_EQ(machine.winsim({"proc", "list"}), "4250 other.exe fps=60 memory_kb=5\n");
    // A stop that matches nothing exits 1 and names the image on stderr.
    const ProgramRun none = winsim_run({"proc", "stop", "FiveM.exe"}, machine.root());
    EXPECT_EQ(none.exit_code, 1);
    EXPECT_NE(none.err.find("FiveM.exe"), std::string::npos);
    // Pids are not reused after a stop.
    EXPECT_EQ(machine.winsim({"proc", "start", "FiveM.exe"}), "4254\n");
}

TEST(WinsimReg, GetDeleteAndKeys) {
    TestMachine machine({});
    // The hive may be spelled in full or as HKLM; both reach the same key.
    machine.winsim({"reg", "set", "HKEY_LOCAL_MACHINE\\SOFTWARE\\T", "multi", "REG_MULTI_SZ", "a", "b c"});
    machine.winsim({"reg", "set", "HKLM\\SOFTWARE\\T", "big", "REG_DWORD_BIG_ENDIAN", "0x01020304"});
    machine.winsim({"reg", "set", "HKLM\\SOFTWARE\\T", "q", "REG_QWORD", "5"});
    machine.winsim({"reg", "set", "HKLM\\SOFTWARE\\T", "short", "REG_DWORD", "--hex", "0102"});
    machine.winsim({"reg", "set", "HKLM\\SOFTWARE\\T", "bin", "REG_BINARY", "00FF"});
    // "99" is a numeric type with no name. --hex stores its bytes raw.
    machine.winsim({"reg", "set", "HKLM\\SOFTWARE\\T", "odd", "99", "--hex", "01"});
    machine.winsim({"reg", "set", "HKLM\\SOFTWARE\\T\\Sub2", "x", "REG_SZ", ""});
    machine.winsim({"reg", "set", "HKLM\\SOFTWARE\\T\\sub1", "x", "REG_SZ", ""});
    // A lower-case spelling of the key shows that reg get and keys ignore letter case in key
    // names.
    const std::string key = "HKLM\\software\\t";
    // Each entry is the type line and then the stored bytes in hex. multi is UTF-16LE "a", NUL, "b
    // c", NUL, plus the final NUL. 0x01020304 read big-endian is 16909060. Two bytes under
    // REG_DWORD print "(not 4 bytes)".
    const std::vector<std::pair<std::string, std::string>> shown{
        {"multi", "REG_MULTI_SZ a\\0b c\n6100000062002000630000000000\n"},
        {"big", "REG_DWORD_BIG_ENDIAN 16909060\n01020304\n"},
        {"q", "REG_QWORD 5\n0500000000000000\n"},
        {"short", "REG_DWORD (not 4 bytes)\n0102\n"},
        {"bin", "REG_BINARY 00ff\n00ff\n"},
        {"odd", "99 01\n01\n"},
    };
    for (const auto& [name, text] : shown) EXPECT_EQ(machine.winsim({"reg", "get", key, name}), text) << name;
    // Subkeys list in order without regard to letter case, so sub1 comes before Sub2 although Sub2
    // was created first.
    EXPECT_EQ(machine.winsim({"reg", "keys", key}), "sub1\nSub2\n");

    // Value names ignore letter case when deleting. A second get or delete of the gone value exits
    // 1.
    machine.winsim({"reg", "delete", key, "MULTI"});
    EXPECT_EQ(winsim_run({"reg", "get", key, "multi"}, machine.root()).exit_code, 1);
    EXPECT_EQ(winsim_run({"reg", "delete", key, "multi"}, machine.root()).exit_code, 1);
    // Deleting SOFTWARE takes T and its subkeys with it, leaving HKLM with no subkeys at all.
    machine.winsim({"reg", "delete", "HKLM\\SOFTWARE"});  // a whole tree
    EXPECT_EQ(winsim_run({"reg", "keys", key}, machine.root()).exit_code, 1);
    EXPECT_EQ(machine.winsim({"reg", "keys", "HKLM"}), "");
}

TEST(WinsimState, EveryStateFileAndTheToolLogInOneObject) {
    TestMachine machine({});
    machine.winsim({"proc", "start", "FiveM.exe"});
    // The tool runs in process through the platform interface, so it shows up in the counters and
    // the tool log read by state.
    ASSERT_TRUE(platform::run_tool("tasklist", std::vector<std::string>{"/FO", "CSV", "/NH"}));
    const nlohmann::json state = nlohmann::json::parse(machine.winsim({"state"}));
    // state gathers each machine state file into one object under its own member, plus the tool
    // log as tools_log.
    for (const char* member : {"machine", "registry", "power", "services", "processes", "counters", "ramdisks"}) {
        EXPECT_TRUE(state.contains(member)) << member;
    }
    EXPECT_EQ(state["machine"]["user"], "me");
    EXPECT_EQ(state["processes"]["processes"][0]["image"], "FiveM.exe");
    EXPECT_EQ(state["counters"]["tool_runs"], 1);
    ASSERT_EQ(state["tools_log"].size(), 1u);
    EXPECT_EQ(state["tools_log"][0]["tool"], "tasklist");
}

TEST(WinsimSet, ChangesMachineJsonMembersNestedOrNot) {
    TestMachine machine({});
    // set parses its value as JSON, so true becomes the boolean the admin check reads.
    machine.winsim({"set", "admin", "true"});
    EXPECT_TRUE(machine.machine().is_admin());
    machine.winsim({"set", "faults", R"({"kill_at_tool_run":3,"kill_when":"after"})"});
    // A dotted name walks into nested objects and creates the missing ones (extra here). The
    // faults members set just before, and user, stay.
    machine.winsim({"set", "faults.extra.deep", "[1]"});
    const nlohmann::json settings = machine.machine().settings();
    EXPECT_EQ(settings["faults"]["kill_at_tool_run"], 3);
    EXPECT_EQ(settings["faults"]["extra"]["deep"], nlohmann::json::array({1}));
    EXPECT_EQ(settings["user"], "me");

    // "yes" is not JSON. That is exit 1, not a usage error, and admin keeps its old value.
    const ProgramRun not_json = winsim_run({"set", "admin", "yes"}, machine.root());
    EXPECT_EQ(not_json.exit_code, 1);
    EXPECT_TRUE(machine.machine().is_admin());
    machine.winsim({"unset", "faults.extra"});
    EXPECT_FALSE(machine.machine().settings()["faults"].contains("extra"));
    // Unsetting a member that is already gone fails with exit 1.
    EXPECT_EQ(winsim_run({"unset", "faults.extra"}, machine.root()).exit_code, 1);
}

}  // namespace
