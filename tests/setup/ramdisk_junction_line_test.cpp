// The junction's command line: built as cmd reads it, and read by the
// simulated cmd as cmd does, so that a line cmd would split fails here too.
#include "setup_fixture.hpp"

#include "common/session_store.hpp"
#include "platform/platform.hpp"
#include "setup/junction_line.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace norvik::setup {
namespace {

namespace fs = std::filesystem;
using test::TestMachine;

// A user folder name holding what cmd reads its own way outside quotes.
const std::string odd_user = "Tom&Jerry ^!(Bj\xC3\xB8rn \xC3\x85sa)";

// Collects the tool names from the machine's tool log, in the order they were logged.
std::vector<std::string> tools_run(const TestMachine& machine) {
    std::vector<std::string> tools;
    for (const nlohmann::json& entry : machine.tool_log()) tools.push_back(entry["tool"].get<std::string>());
    return tools;
}

// Both paths are quoted, so &, ^, !, parentheses and blanks in the user folder reach mklink
// unchanged. /d and /v:off lead the line.
TEST(JunctionLine, BothPathsInQuotes) {
    TestMachine machine({});
    const fs::path link = fs::path("C:\\Users") / odd_user / "server-cache";
    EXPECT_EQ(junction_command_line(link, "R:\\NorvikCache").value(),
              "/d /v:off /c mklink /J \"" + link.string() + "\" \"R:\\NorvikCache\"");

    struct Refused {
        std::string path;
        std::string why;
    };
    // Every % is refused, whether or not a variable of that name is defined, so they share one
    // reason text.
    const std::string percent = "a %, which cmd may replace";
    const Refused refused[] = {
        {"C:\\Users\\a\"b", "a double quote"},
        {"C:\\Users\\a\nb", "a control character"},
        {"C:\\Users\\a\x7F" "b", "a control character"},
        {"C:\\Users\\%USERNAME%x", percent},  // set on the machine
        {"C:\\Users\\%__CD__%", percent},     // cmd's own, listed nowhere
        {"C:\\Users\\%=C:%", percent},
        {"C:\\Users\\a%NOT_SET%b", percent},
        {"C:\\Users\\50%", percent},  // a lone one pairs with one in the other path
    };
    for (const Refused& r : refused) {
        EXPECT_EQ(junction_command_line(r.path, "R:\\NorvikCache").error(),
                  "Cannot make the junction: the path " + r.path + " holds " + r.why);
        // The same rules apply to the target; the arguments are swapped to check it.
        EXPECT_FALSE(junction_command_line("R:\\NorvikCache", r.path).has_value()) << "the target too";
    }
}

// The simulated cmd run with raw lines, as the program runs it.
TEST(SimulatedCmd, ReadsItsLineAsCmdDoes) {
    // Links are made directly under the machine root, and each case names the link it must leave,
    // or none.
    TestMachine machine({});
    const fs::path target = machine.machine().drive('R') / "NorvikCache";
    const std::string t = target.string();
    const std::string root = machine.root().string() + "/";
    struct Case {
        std::string line;
        std::uint32_t exit_code;
        std::string made;  // the link that must exist afterwards, "" for none
    };
    // Here %USERNAME% becomes "me", while an unset %NOT_SET% stays as written. An unquoted &,
    // blank or comma splits the path and fails with exit code 1. Redirection, pipes, parenthesised
    // blocks, a trailing && and a line without /c are also refused.
    const Case cases[] = {
        {"/c mklink /J \"" + root + odd_user + "\" \"" + t + "\"", 0, odd_user},
        {"/C MKLINK /j \"" + root + "%USERNAME% x\" " + t, 0, "me x"},  // replaced inside quotes too
        {"/c mklink /J \"" + root + "%NOT_SET%\" " + t, 0, "%NOT_SET%"},
        {"/c mklink /J " + root + "caret^&amp " + t, 0, "caret&amp"},
        {"/d /c \"mklink /J " + root + "stripped " + t + "\"", 0, "stripped"},  // first and last quote go
        {"/c mklink /J " + root + "a(b) " + t, 0, "a(b)"},
        {"/c mklink /J " + root + "Tom&Jerry " + t, 1, ""},  // split at the &
        {"/c mklink /J " + root + "two words " + t, 1, ""},
        {"/c mklink /J " + root + "a,b " + t, 1, ""},
        {"/c mklink /J " + root + "caret^ x " + t, 0, "caret x"},  // ^ takes the blank literally
        {"/c mklink /J " + root + "r " + t + " > " + root + "out", 1, ""},
        {"/c mklink /J " + root + "p " + t + " | more", 1, ""},
        {"/c (mklink /J " + root + "b " + t + ")", 1, ""},
        {"/c mklink /J " + root + "trail " + t + " &&", 1, ""},
        {"mklink /J " + root + "noswitch " + t, 1, ""},
    };
    for (const Case& c : cases) {
        const auto run = platform::run_tool_raw("cmd", c.line);
        ASSERT_TRUE(run.has_value()) << run.error().text;
        EXPECT_EQ(run->exit_code, c.exit_code) << c.line << "\n" << run->err;
        if (!c.made.empty()) {
            // Checks both the link's target and mklink's confirmation line, which ends in CRLF.
            EXPECT_EQ(fs::read_symlink(root + c.made), target) << c.line;
            EXPECT_EQ(run->out, "Junction created for " + root + c.made + " <<===>> " + t + "\r\n");
        }
    }
    // Only the links of the cases that succeed exist.
    std::size_t links = 0;
    for (const auto& entry : fs::directory_iterator(machine.root())) links += entry.is_symlink();
    EXPECT_EQ(links, 7u);
    // symlink_status is used because exists() would follow a link to its target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root + "Tom"))) << "the part before the & is no link either";
}

// Each operator is checked against how the first command ended: && after success, || after
// failure, & regardless.
TEST(SimulatedCmd, OperatorsChainTheCommands) {
    TestMachine machine({});
    const std::string t = (machine.machine().drive('R') / "NorvikCache").string();
    const std::string link = (machine.root() / "link").string();
    const std::string other = (machine.root() / "other").string();
    const std::string make = "mklink /J " + link + " " + t;

    // The same link twice: the first succeeds and the second fails, and the line exits with the
    // second's code.
    const auto twice = platform::run_tool_raw("cmd", "/c " + make + " && " + make);
    EXPECT_EQ(twice->exit_code, 1) << "the second finds the first";
    EXPECT_EQ(twice->err, "Cannot create a file when that file already exists.\r\n");

    // The link already exists from the line above, so the first mklink fails and the fallback
    // after || runs.
    const auto fallback = platform::run_tool_raw("cmd", "/c " + make + " || mklink /J " + other + " " + t);
    EXPECT_EQ(fallback->exit_code, 0);
    EXPECT_TRUE(fs::is_symlink(other));

    // dir is unknown to the simulated cmd, yet the line exits 0, from the mklink after &.
    const auto unknown = platform::run_tool_raw("cmd", "/c dir & mklink /J " + other + "2 " + t);
    EXPECT_EQ(unknown->exit_code, 0) << "& runs the next command whatever the first did";
    EXPECT_TRUE(unknown->err.starts_with("'dir' is not recognized")) << unknown->err;
    EXPECT_TRUE(fs::is_symlink(other + "2"));
}

// cmd runs the registry's AutoRun command before a line without /d; the
// junction line has /d, so nothing the registry holds runs with it.
TEST(SimulatedCmd, AutoRunRunsOnlyWithoutSlashD) {
    TestMachine machine({});
    const std::string t = (machine.machine().drive('R') / "NorvikCache").string();
    const fs::path planted = machine.root() / "planted";
    // The AutoRun value plants a junction of its own, so any run of it leaves evidence.
    machine.winsim({"reg", "set", "HKCU\\Software\\Microsoft\\Command Processor", "AutoRun", "REG_SZ",
                    "mklink /J " + planted.string() + " " + t});

    // Goes through the program's own builder and runner, the pair that enable uses.
    const auto line = junction_command_line(machine.root() / "link", t);
    ASSERT_TRUE(line.has_value()) << line.error();
    const auto made = run_junction_command(*line);
    ASSERT_TRUE(made.has_value()) << made.error();
    EXPECT_TRUE(fs::is_symlink(machine.root() / "link"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(planted))) << "AutoRun ran with /d";

    // The same kind of command without /d runs the registry command as well.
    const auto bare = platform::run_tool_raw("cmd", "/c mklink /J " + (machine.root() / "other").string() + " " + t);
    ASSERT_TRUE(bare.has_value());
    EXPECT_EQ(bare->exit_code, 0);
    EXPECT_TRUE(fs::is_symlink(planted)) << "without /d the AutoRun command runs first";
}

// With the registry's DelayedExpansion on, cmd replaces !NAME! (an undefined
// one by nothing) and drops a lone `!`; the junction line's /v:off keeps
// every `!` of a path.
TEST(SimulatedCmd, DelayedExpansionChangesTheLineUnlessSwitchedOff) {
    TestMachine machine({});
    const std::string t = (machine.machine().drive('R') / "NorvikCache").string();
    const std::string root = machine.root().string() + "/";
    // Delayed expansion is turned on for every cmd run after this point.
    machine.winsim({"reg", "set", "HKCU\\Software\\Microsoft\\Command Processor", "DelayedExpansion", "REG_DWORD", "1"});
    struct Case {
        std::string line;
        std::string made;
    };
    // !USERNAME! becomes "me" and a lone ! is dropped. An explicit /V:OFF, in any case, keeps the
    // text, while /v:on forces replacement, with an unset name becoming empty.
    const Case cases[] = {
        {"/d /c mklink /J \"" + root + "a!USERNAME!b\" " + t, "ameb"},
        {"/d /c mklink /J \"" + root + "Hey!\" " + t, "Hey"},
        {"/d /V:OFF /c mklink /J \"" + root + "c!USERNAME!d\" " + t, "c!USERNAME!d"},
        {"/d /v:on /c mklink /J \"" + root + "e!NOT_SET!f\" " + t, "ef"},
    };
    for (const Case& c : cases) {
        const auto run = platform::run_tool_raw("cmd", c.line);
        ASSERT_TRUE(run.has_value()) << run.error().text;
        EXPECT_EQ(run->exit_code, 0u) << c.line << "\n" << run->err;
        EXPECT_TRUE(fs::is_symlink(root + c.made)) << c.line;
    }

    // A path with a lone ! and a defined !USERNAME! is exactly what delayed expansion would alter.
    const fs::path link = machine.root() / "Bang! and !USERNAME! kept";
    const auto line = junction_command_line(link, t);
    ASSERT_TRUE(line.has_value()) << line.error();
    const auto made = run_junction_command(*line);
    ASSERT_TRUE(made.has_value()) << made.error();
    EXPECT_EQ(fs::read_symlink(link), t);
}

// An ordinary program's argument quoting leaves a path without a blank bare,
// and cmd splits it at the &: why the junction needs a line of its own.
TEST(SimulatedCmd, ArgumentQuotingIsNotEnoughForCmd) {
    TestMachine machine({});
    const std::string t = (machine.machine().drive('R') / "NorvikCache").string();
    // No argument here has a blank, which leaves the & outside quotes on the line cmd reads.
    const std::vector<std::string> args = {"/c", "mklink", "/J", (machine.root() / "Tom&Jerry").string(), t};
    const auto run = platform::run_tool("cmd", args);
    ASSERT_TRUE(run.has_value());
    EXPECT_NE(run->exit_code, 0u);
    EXPECT_FALSE(fs::exists(fs::symlink_status(machine.root() / "Tom&Jerry")));
}

// Tools log their arguments as a C program splits its command line: the
// arguments run_tool passes come back unchanged, whatever they hold.
TEST(SimulatedCmd, ArgumentsSurviveTheCommandLine) {
    TestMachine machine({});
    // Covers a blank, an empty argument, embedded quotes, backslashes before a quote and at the
    // end, a tab and UTF-8. These are the cases where quoting a command line can lose bytes.
    const std::vector<std::string> args = {
        "plain", "two words", "", "\"quoted\"", "trailing\\", "in \\\"mid\\\\\"", "back\\\\slash", "tab\there", "\xC3\xB8"};
    ASSERT_TRUE(platform::run_tool("tasklist", args).has_value());
    const std::vector<nlohmann::json> log = machine.tool_log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["args"], nlohmann::json(args));
}

// The demo's FiveM moved into a user folder with an odd name.
fs::path move_fivem_to_odd_user(const TestMachine& machine) {
    // Moves the demo install into the odd user folder and points the registry's Last Run Location
    // at it, so the program finds FiveM there. Returns the server-cache path under the new
    // location.
    const fs::path old_dir = test::demo_paths(machine).fivem_dir;
    const fs::path new_dir = machine.machine().drive('C') / "Users" / odd_user / "AppData" / "Local" / "FiveM";
    fs::create_directories(new_dir.parent_path());
    fs::rename(old_dir, new_dir);
    machine.winsim({"reg", "set", "HKCU\\SOFTWARE\\CitizenFX\\FiveM", "Last Run Location", "REG_SZ", new_dir.string()});
    return new_dir / "FiveM.app" / "data" / "server-cache";
}

TEST(RamDiskJunction, OddUserFolderThroughEnableAndDisable) {
    TestMachine machine;
    const fs::path server_cache = move_fivem_to_odd_user(machine);
    const fs::path target = machine.machine().drive('R') / "NorvikCache";

    // Enable and status run in one invocation, so status sees the state enable left.
    const std::vector<test::Answer> enabled = test::invoke(machine, {"ramdisk_enable", "{}", "ramdisk_status", "{}"});
    ASSERT_EQ(enabled.size(), 2u);
    EXPECT_EQ(enabled[0].line, "ok null");
    EXPECT_EQ(enabled[1].value["active"], true);
    EXPECT_EQ(fs::read_symlink(server_cache), target) << "the junction where it belongs";
    const std::vector<nlohmann::json> log = machine.tool_log();
    // Two tool runs are logged; the second is cmd, and its arguments are checked split as a C
    // program would split the quoted line.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1]["tool"], "cmd");
    // Seven arguments prove that the odd user folder arrived as a single path.
    EXPECT_EQ(log[1]["args"], nlohmann::json({"/d", "/v:off", "/c", "mklink", "/J", server_cache.string(), target.string()}));
    EXPECT_EQ(log[1]["exit_code"], 0);

    // Written through the junction, the file lands on the RAM disk.
    norvik::test::write_file(server_cache / "cached.rpf", "x");
    EXPECT_EQ(test::invoke_one(machine, "ramdisk_disable").line, "ok null");
    // After disable, a real, empty folder stands where the junction was, and the R: drive is gone.
    EXPECT_FALSE(fs::is_symlink(server_cache));
    EXPECT_TRUE(fs::is_directory(server_cache));
    EXPECT_TRUE(fs::is_empty(server_cache));
    EXPECT_FALSE(fs::exists(machine.machine().drive('R')));
}

TEST(RamDiskJunction, PathCmdCannotTakeAttachesNothing) {
    TestMachine machine;
    const fs::path old_dir = test::demo_paths(machine).fivem_dir;
    // A double quote in the folder name makes the server-cache path one the junction line refuses.
    const fs::path new_dir = machine.machine().drive('C') / "Games" / "Five\"M";
    fs::create_directories(new_dir.parent_path());
    fs::rename(old_dir, new_dir);
    machine.winsim({"reg", "set", "HKCU\\SOFTWARE\\CitizenFX\\FiveM", "Last Run Location", "REG_SZ", new_dir.string()});
    const fs::path server_cache = new_dir / "FiveM.app" / "data" / "server-cache";
    const bool had_cache = fs::is_directory(server_cache);

    const test::Answer answer = test::invoke_one(machine, "ramdisk_enable");
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, "Cannot make the junction: the path " + server_cache.string() + " holds a double quote");
    // The check on the path comes before the disk is attached, so the tool log stays empty.
    EXPECT_TRUE(tools_run(machine).empty()) << "no disk attached, no cmd run";
    // The cache folder keeps whatever state it had before the failed enable.
    EXPECT_EQ(fs::is_directory(server_cache), had_cache);
    EXPECT_FALSE(fs::is_symlink(server_cache));
    EXPECT_EQ(session_get("ramdisk"), std::nullopt);
}

}  // namespace
}  // namespace norvik::setup
