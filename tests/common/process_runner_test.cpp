/*
 * Tests run_hidden on scripts that TestMachine installs as fake .exe tools. The result is stdout
 * on exit code zero; otherwise it is an error taken from stderr, unless stderr holds only white
 * space, in which case a message names the tool and exit code and appends trimmed stdout after a
 * colon when there is any. Invalid UTF-8 in either stream is replaced, both streams are drained
 * together so large output cannot stall the tool, arguments arrive unchanged, and a missing
 * program yields the system error text.
 */
#include "common/process_runner.hpp"
#include "platform/platform.hpp"

#include "../support/test_machine.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace norvik {
namespace {

namespace fs = std::filesystem;

// The replacement sequence expected wherever bytes are invalid.
const std::string fffd = "\xEF\xBF\xBD";

struct ToolCase {
    const char* what;
    std::string script;
    ProcessResult expected;
};

// A failure without a word on stderr names the tool and its exit code.
TEST(RunHidden, TakesStdoutOnExitZeroAndStderrOtherwise) {
    test::TestMachine machine(std::vector<std::string>{});
    // Tool names follow the row index, so row i runs as case<i>.exe; reordering rows changes the
    // expected messages.
    const ToolCase cases[] = {
        {"exit 0, silent", "exit 0", ""},
        {"exit 0, both streams", "printf 'out\\n'; printf 'err\\n' >&2; exit 0", "out\n"},
        {"exit 1, silent", "exit 1", std::unexpected("case2.exe failed with exit code 1")},
        {"exit 1, only stdout", "printf 'out\\n'; exit 1", std::unexpected("case3.exe failed with exit code 1: out")},
        {"exit 3, blanks on stderr", "printf ' \\r\\n' >&2; exit 3", std::unexpected("case4.exe failed with exit code 3")},
        {"exit 1, both streams", "printf 'out\\n'; printf 'bad\\r\\n' >&2; exit 1",
         std::unexpected("bad\r\n")},
        {"exit 87", "printf 'Invalid Parameters.' >&2; exit 87",
         std::unexpected("Invalid Parameters.")},
        {"invalid UTF-8 on stdout", "printf 'a\\377ok\\300\\257\\342\\202'; exit 0",
         "a" + fffd + "ok" + fffd + fffd + fffd},
        {"invalid UTF-8 on stderr", "printf '\\355\\240\\200x' >&2; exit 2",
         std::unexpected(fffd + fffd + fffd + "x")},
        {"valid UTF-8 kept", "printf '\\303\\251t\\303\\251'; exit 0", "\xC3\xA9t\xC3\xA9"},
    };
    int index = 0;
    for (const ToolCase& c : cases) {
        const std::string name = "case" + std::to_string(index++) + ".exe";
        machine.install_script(name, c.script);
        EXPECT_EQ(run_hidden(name, {}), c.expected) << c.what;
    }
}

TEST(RunHidden, ReadsBothStreamsAtVolumeWithoutBlocking) {
    test::TestMachine machine(std::vector<std::string>{});
    // 4 MiB per stream; the script writes all of stderr before stdout, so reading stdout first and
    // alone would leave the tool blocked on a full stderr pipe.
    constexpr std::size_t size = 4 << 20;  // far more than a pipe holds
    const std::string fill = "/usr/bin/head -c " + std::to_string(size) + " /dev/zero | /usr/bin/tr '\\0' ";
    machine.install_script("flood.exe",
                 fill + "e >&2\n" + fill + "o\nexit \"$1\"");

    // Named without ".exe"; the argument becomes the exit code and so decides which stream is the
    // result.
    const auto ok = run_hidden("flood", {"0"});
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->size(), size);
    EXPECT_EQ(ok->find_first_not_of('o'), std::string::npos);

    const auto failed = run_hidden("flood", {"1"});
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().size(), size);
    EXPECT_EQ(failed.error().find_first_not_of('e'), std::string::npos);
}

TEST(RunHidden, PassesEveryArgumentAsOneWithoutAShell) {
    test::TestMachine machine(std::vector<std::string>{});
    const fs::path tool =
        machine.install_script("echoargs.exe", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done");
    // Spaces, an empty string, quotes, a variable, a glob, a shell command, a line feed and
    // non-ASCII bytes; each must arrive as one literal argument.
    const std::vector<std::string> args = {"a b", "", "\"quoted\"", "$HOME", "*", "; exit 3",
                                           "x\ny", "\xC3\xA9"};
    const std::string expected = "[a b]\n[]\n[\"quoted\"]\n[$HOME]\n[*]\n[; exit 3]\n[x\ny]\n[\xC3\xA9]\n";
    EXPECT_EQ(run_hidden("echoargs", args), expected);
    EXPECT_EQ(run_hidden(platform::path_text(tool), args), expected);  // a full path
}

TEST(RunHidden, AMissingProgramGivesTheSystemErrorText) {
    test::TestMachine machine(std::vector<std::string>{});
    // A bare name not found and a full path to an absent file give the same message.
    const ProcessResult expected = std::unexpected("The system cannot find the file specified. (os error 2)");
    EXPECT_EQ(run_hidden("no_such_tool", {}), expected);
    EXPECT_EQ(run_hidden(platform::path_text(machine.machine().system32() / "missing.exe"), {"x"}),
              expected);
}

}  // namespace
}  // namespace norvik
