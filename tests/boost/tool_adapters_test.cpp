/*
 * Tests run_powercfg, run_powercfg_answer and run_sc by installing a shell script in place of each
 * tool and checking the result it produces. In the cases below, a change succeeds with the tool's
 * output only on exit code 0. A failure gives the tool's text with line breaks and extra spaces
 * collapsed, falling back to stderr and then to "exit code N". run_powercfg_answer instead returns
 * the exit code and both streams unchanged. For sc, exit code 5 always means missing administrator
 * rights. A tool missing from System32 gives the system's error text from all three calls.
 */
#include "boost/tool_adapters.hpp"

#include "../support/test_machine.hpp"

#include <gtest/gtest.h>

namespace norvik::boost {
namespace {

TEST(ToolAdapters, AChangeSucceedsOnlyWithExitCodeZeroAndARefusalGivesTheToolsText) {
    test::TestMachine machine;
    // Invalid bytes come back as U+FFFD (EF BF BD), and arguments with spaces arrive as a single
    // argument. On failure, stdout is preferred over stderr and its blank lines and runs of spaces
    // shrink to single spaces. With no text at all, the exit code is reported.
    const struct {
        const char* body;
        ProcessResult expected;
    } cases[] = {
        {"exit 0\n", ""},
        {"printf 'bad \\377 byte\\r\\n'\n", "bad \xEF\xBF\xBD byte\r\n"},
        {"printf '%s|' \"$@\"\n", "/setactive|SCHEME_CURRENT|a b|"},
        {"echo 'Invalid Parameters -- try \"/?\" for help'; echo noise >&2; exit 1\n",
         std::unexpected("Invalid Parameters -- try \"/?\" for help")},
        {"printf 'Unable to set.\\r\\n\\r\\n  Try again.  \\r\\n'; exit 1\n", std::unexpected("Unable to set. Try again.")},
        {"echo 'only on stderr' >&2; exit 2\n", std::unexpected("only on stderr")},
        {"exit 1\n", std::unexpected("exit code 1")},
    };
    for (const auto& c : cases) {
        machine.install_script("powercfg", c.body);
        EXPECT_EQ(run_powercfg({"/setactive", "SCHEME_CURRENT", "a b"}), c.expected) << c.body;
    }
    // A non-zero exit is still an answer; each stream keeps its own trailing newline.
    machine.install_script("powercfg", "echo out; echo err >&2; exit 3\n");
    const auto answer = run_powercfg_answer({"/query"});
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(answer->exit_code, 3u);
    EXPECT_EQ(answer->out, "out\n");
    EXPECT_EQ(answer->err, "err\n");
}

TEST(ToolAdapters, ScSaysAdministratorRightsOnlyForAccessDenied) {
    test::TestMachine machine;
    // Exit code 5 gives the rights message even with no output. Other failures keep sc's text
    // joined onto one line, and the arguments arrive as stop, wuauserv.
    const struct {
        const char* body;
        ProcessResult expected;
    } cases[] = {
        {"printf '[SC] OpenService FAILED 5:\\r\\n\\r\\nAccess is denied.\\r\\n\\r\\n'; exit 5\n",
         std::unexpected("administrator rights required")},
        {"printf '[SC] ControlService FAILED 1052:\\r\\n\\r\\nThe requested control is not valid for this "
         "service.\\r\\n\\r\\n'; exit 1052\n",
         std::unexpected("[SC] ControlService FAILED 1052: The requested control is not valid for this service.")},
        {"exit 5\n", std::unexpected("administrator rights required")},
        {"printf '%s|' \"$@\"\n", "stop|wuauserv|"},
    };
    for (const auto& c : cases) {
        machine.install_script("sc", c.body);
        EXPECT_EQ(run_sc("stop", "wuauserv"), c.expected) << c.body;
    }
}

TEST(ToolAdapters, AToolThatCannotStartFailsWithTheSystemsText) {
    test::TestMachine machine;
    // With both executables removed, every call fails to start. The error ends with os error 2,
    // and run_sc and run_powercfg_answer report the same text as run_powercfg.
    std::filesystem::remove(machine.machine().system32() / "powercfg.exe");
    std::filesystem::remove(machine.machine().system32() / "sc.exe");
    const auto powercfg = run_powercfg({"/getactivescheme"});
    ASSERT_FALSE(powercfg);
    EXPECT_TRUE(powercfg.error().ends_with(" (os error 2)")) << powercfg.error();
    EXPECT_EQ(run_sc("query", "BITS"), powercfg);
    EXPECT_EQ(run_powercfg_answer({"/list"}).error(), powercfg.error());
}

}  // namespace
}  // namespace norvik::boost
