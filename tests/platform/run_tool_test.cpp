// run_tool: the machine's program search, both streams read at volume,
// exit codes, arguments passed one by one, and start failures.
#include "../support/test_machine.hpp"

#include "platform/platform.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
namespace platform = norvik::platform;
using norvik::test::TestMachine;

// Wrapper so most cases can omit the argument list; the result holds either a ToolRun or an error
// with a numeric code and text.
platform::Result<platform::ToolRun> run(std::string_view program, const std::vector<std::string>& args = {}) {
    return platform::run_tool(program, args);
}

// Folder under the simulated C drive, which the cases below treat as the second entry of the
// machine Path, after system32.
fs::path windows_dir(const TestMachine& machine) {
    return machine.machine().drive('C') / "Windows";
}

TEST(RunTool, BareNamesAreSearchedInTheMachinePath) {
    TestMachine machine({});
    const fs::path system32 = machine.machine().system32();
    const fs::path elsewhere = machine.root() / "elsewhere";
    machine.install_script("plain", "echo plain\n");
    machine.install_script("suffixed.exe", "echo suffixed\n");
    machine.install_script("not_executable.exe", "echo no\n");
    // Leaves the file readable but without execute bits, so the search must pass over it and
    // report not found rather than a start failure.
    fs::permissions(system32 / "not_executable.exe", fs::perms::owner_read | fs::perms::owner_write);
    // A directory whose name ends in ".exe"; the search must not take it for a program.
    fs::create_directories(system32 / "folder.exe");
    norvik::test::write_file(elsewhere / "target", "#!/bin/sh\necho linked\n");
    fs::permissions(elsewhere / "target", fs::perms::owner_all);
    // A link from inside the Path to an executable outside it: "linked" must follow the link and
    // run the target, while "target" by its own name stays unfindable.
    fs::create_symlink(elsewhere / "target", system32 / "linked.exe");
    // A link whose target does not exist counts as not found.
    fs::create_symlink(elsewhere / "nothing", system32 / "dangling.exe");
    norvik::test::write_file(windows_dir(machine) / "second.exe", "#!/bin/sh\necho second\n");
    fs::permissions(windows_dir(machine) / "second.exe", fs::perms::owner_all);

    struct Case {
        const char* name;
        const char* output;  // nullptr: not found
    };
    // "plain" and "suffixed" show that a bare name matches both an exact file and one with ".exe"
    // added; "sh" and "ls" exist on the host PATH, so their failure proves only the machine Path
    // is searched; the empty name is also a miss.
    const std::vector<Case> cases{
        {"plain", "plain\n"},
        {"suffixed", "suffixed\n"},
        {"suffixed.exe", "suffixed\n"},
        {"linked", "linked\n"},
        {"second", "second\n"},  // the second Path folder
        {"not_executable", nullptr},
        {"folder", nullptr},
        {"dangling", nullptr},
        {"target", nullptr},     // outside the Path
        {"sh", nullptr},         // in the Linux PATH only
        {"ls", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        auto result = run(c.name);
        // Every kind of miss must give the same code 2 and the same error text.
        if (c.output == nullptr) {
            ASSERT_FALSE(result) << c.name;
            EXPECT_EQ(result.error().code, 2u) << c.name;
            EXPECT_EQ(result.error().text, "The system cannot find the file specified. (os error 2)");
        } else {
            // The streamed text is built only when the assertion fails, so error() is never called
            // on a successful result.
            ASSERT_TRUE(result) << c.name << ": " << result.error().text;
            EXPECT_EQ(result->out, c.output) << c.name;
        }
    }
}

TEST(RunTool, TheFirstPathFolderWinsAndThePathCanChange) {
    TestMachine machine({});
    machine.install_script("tool.exe", "echo first\n");
    norvik::test::write_file(windows_dir(machine) / "tool.exe", "#!/bin/sh\necho second\n");
    fs::permissions(windows_dir(machine) / "tool.exe", fs::perms::owner_all);
    // With the default Path, system32 is searched first, so its copy wins over the one in the
    // Windows folder.
    EXPECT_EQ(run("tool")->out, "first\n");

    // The new Path is an empty entry followed by the Windows folder; "second" must come back, so
    // the empty entry finds nothing and system32 is no longer searched.
    machine.winsim({"set", "env.Path", "\";" + windows_dir(machine).string() + "\""});
    EXPECT_EQ(run("tool")->out, "second\n");
    // With Path unset no folder is searched, so even the system32 copy is not found.
    machine.winsim({"unset", "env.Path"});
    EXPECT_EQ(run("tool").error().code, 2u);
}

TEST(RunTool, ANameWithASlashIsAPath) {
    TestMachine machine({});
    const fs::path script = machine.root() / "scripts" / "direct";
    norvik::test::write_file(script, "#!/bin/sh\necho direct\n");
    fs::permissions(script, fs::perms::owner_all);
    // A name containing a slash runs that file directly, outside the Path and without ".exe".
    EXPECT_EQ(run(script.string())->out, "direct\n");
    // A missing direct path fails with code 2 rather than falling back to a Path search.
    EXPECT_EQ(run((machine.root() / "scripts" / "missing").string()).error().code, 2u);
}

TEST(RunTool, BothStreamsAreReadToTheEndAtVolume) {
    TestMachine machine({});
    // 4 MiB on each stream, alternating in 64 KiB pieces: a reader that drained
    // one stream after the other would stall with the tool blocked on the other.
    machine.install_script("loud.exe",
                           "o=$(head -c 65536 /dev/zero | tr '\\0' o)\n"
                           "e=$(head -c 65536 /dev/zero | tr '\\0' e)\n"
                           "i=0\n"
                           "while [ $i -lt 64 ]; do\n"
                           "  printf '%s' \"$o\"\n"
                           "  printf '%s' \"$e\" >&2\n"
                           "  i=$((i+1))\n"
                           "done\n"
                           "exit 3\n");
    auto result = run("loud");
    ASSERT_TRUE(result);
    // The exit code must come back together with both full streams.
    EXPECT_EQ(result->exit_code, 3u);
    // 4 << 20 is 4,194,304 bytes, which is 64 pieces of 65,536.
    EXPECT_EQ(result->out, std::string(4 << 20, 'o'));
    EXPECT_EQ(result->err, std::string(4 << 20, 'e'));
}

TEST(RunTool, ExitCodesAndStreamsComeBackAsTheToolLeftThem) {
    TestMachine machine({});
    struct Case {
        int code;
        const char* out;
        const char* err;
    };
    // Cases cover empty and non-empty streams and exit codes from 0 up to 255, the largest a shell
    // exit status can carry.
    const std::vector<Case> cases{{0, "", ""}, {0, "out", "err"}, {1, "", ""}, {2, "o", "e"}, {255, "", "x"}};
    for (const Case& c : cases) {
        // Installing under the same name each round replaces the script; the case strings go
        // inside single-quoted printf formats, so they must contain no quote or percent sign.
        machine.install_script("exits.exe", std::string("printf '") + c.out + "'\nprintf '" + c.err +
                                                "' >&2\nexit " + std::to_string(c.code) + "\n");
        auto result = run("exits");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->exit_code, static_cast<std::uint32_t>(c.code));
        EXPECT_EQ(result->out, c.out);
        EXPECT_EQ(result->err, c.err);
    }
    // The octal escapes emit the bytes 0xFF and 0xC0, which are not valid UTF-8; out must keep
    // them byte for byte.
    machine.install_script("raw.exe", "printf 'a\\377\\300b'\n");
    // The literal is split so that "b" is not read as part of the \xC0 hex escape.
    EXPECT_EQ(run("raw")->out, "a\xFF\xC0" "b");
}

TEST(RunTool, EveryArgumentArrivesAsOneArgument) {
    TestMachine machine({});
    // $0 prints the path the tool was started with, which the expected text requires to be the
    // full installed path.
    const fs::path script = machine.install_script("args.exe", "printf '%s\\n' \"$0\"\nprintf '[%s]\\n' \"$@\"\n");
    // Spaces, an empty string, quotes, a glob, a variable, a separator, non-ASCII bytes and a
    // leading dash must each reach the script untouched, with no splitting or expansion.
    const std::vector<std::string> args{"a b", "", "\"quoted\"", "*", "$HOME", "semi;colon", "\xC3\xBC", "-x"};
    auto result = run("args", args);
    ASSERT_TRUE(result);
    std::string expected = script.string() + "\n";
    for (const std::string& arg : args) expected += "[" + arg + "]\n";
    EXPECT_EQ(result->out, expected);
}

TEST(RunTool, TheToolReadsANullInputAndSeesTheMachine) {
    TestMachine machine({});
    // cat would block on an open input; because it returns at once, the tool's standard input must
    // be empty. The echo checks that NORVIK_MACHINE in the tool's environment is the test
    // machine's root.
    machine.install_script("reader.exe", "cat\necho \"machine=$NORVIK_MACHINE\"\n");
    auto result = run("reader");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->out, "machine=" + machine.root().string() + "\n");
}

TEST(RunTool, ProgramsThatCannotStart) {
    TestMachine machine({});
    machine.install_script("noshebang.exe", "");
    // The installed file is overwritten with text that has no "#!" line, so it exists and is found
    // but cannot start; the failure code must differ from not found.
    norvik::test::write_file(machine.machine().system32() / "noshebang.exe", "just text\n");
    auto not_a_program = run("noshebang");
    ASSERT_FALSE(not_a_program);
    EXPECT_EQ(not_a_program.error().code, 193u);

    ::unsetenv("NORVIK_MACHINE");
    // Without NORVIK_MACHINE even a simulated tool is not found; the variable is then restored,
    // and EXPECT_EQ does not abort, so the restore always runs.
    EXPECT_EQ(run("tasklist").error().code, 2u);
    ::setenv("NORVIK_MACHINE", machine.root().c_str(), 1);
}

TEST(RunTool, TheSimulatedToolsRunAndAreLogged) {
    TestMachine machine({});
    const std::vector<std::string> args{"/FI", "IMAGENAME eq FiveM*", "/FO", "CSV", "/NH"};
    auto result = run("tasklist", args);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->exit_code, 0u);
    // A run of a simulated tool adds one log record with its name, its argument list and its exit
    // code, and increments the machine's tool_runs counter.
    const auto log = machine.tool_log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["tool"], "tasklist");
    EXPECT_EQ(log[0]["args"], args);
    EXPECT_EQ(log[0]["exit_code"], 0);
    EXPECT_EQ(machine.machine().counter("tool_runs"), 1u);

    fs::remove(machine.machine().system32() / "tasklist.exe");
    // Once tasklist.exe is removed the name is not found, and the failed search adds no log
    // record.
    EXPECT_EQ(run("tasklist", args).error().code, 2u);
    EXPECT_EQ(machine.tool_log().size(), 1u);
}

}  // namespace
