// The simulated tasklist, run as the program runs it (through run_tool).
#include "../support/test_machine.hpp"

#include "platform/platform.hpp"

#include <gtest/gtest.h>

namespace {

namespace platform = norvik::platform;
using norvik::test::TestMachine;

// Arguments of the query under test: an image-name prefix filter, CSV output, and no header row.
const std::vector<std::string> fivem_query{"/FI", "IMAGENAME eq FiveM*", "/FO", "CSV", "/NH"};
// The line tasklist prints on standard output when nothing matches, ending in CRLF like every line
// it writes.
constexpr const char* no_tasks = "INFO: No tasks are running which match the specified criteria.\r\n";

// Goes through run_tool exactly like the program; a failed run records a non-fatal failure and
// returns a default ToolRun, so the test can go on comparing fields.
platform::ToolRun tasklist(const std::vector<std::string>& args) {
    auto result = platform::run_tool("tasklist", args);
    EXPECT_TRUE(result) << result.error().text;
    return result.value_or(platform::ToolRun{});
}

TEST(Tasklist, NoMatchingProcessGivesTheInfoLine) {
    TestMachine machine({});
    const auto empty = tasklist(fivem_query);
    EXPECT_EQ(empty.exit_code, 0u);
    EXPECT_EQ(empty.out, no_tasks);
    EXPECT_EQ(empty.err, "");

    // A running process that does not match still leaves only the info line.
    machine.winsim({"proc", "start", "notepad.exe"});
    EXPECT_EQ(tasklist(fivem_query).out, no_tasks);
}

TEST(Tasklist, MatchingProcessesAreCsvRowsInStartOrder) {
    TestMachine machine({});
    // Memory is given in KB. The expected PIDs start at 4242 and rise by 4 with each start,
    // including non-matching ones (notepad gets 4246).
    machine.winsim({"proc", "start", "FiveM.exe", "--memory-kb", "94216"});
    machine.winsim({"proc", "start", "notepad.exe"});
    machine.winsim({"proc", "start", "FiveM_b3095_GTAProcess.exe", "--memory-kb", "2812344"});
    machine.winsim({"proc", "start", "fivem_x.exe", "--memory-kb", "999"});
    machine.winsim({"proc", "start", "FiveM.exe", "--memory-kb", "1000"});
    machine.winsim({"proc", "start", "FiveMagic.exe", "--memory-kb", "0"});
    machine.winsim({"proc", "start", "xFiveM.exe"});

    const auto listed = tasklist(fivem_query);
    EXPECT_EQ(listed.exit_code, 0u);
    // Matching is a case-insensitive prefix match anchored at the start, so "xFiveM.exe" and
    // notepad drop out. Memory gets thousands commas and " K": 2812344 becomes "2,812,344 K" and 0
    // becomes "0 K".
    EXPECT_EQ(listed.out,
              "\"FiveM.exe\",\"4242\",\"Console\",\"1\",\"94,216 K\"\r\n"
              "\"FiveM_b3095_GTAProcess.exe\",\"4250\",\"Console\",\"1\",\"2,812,344 K\"\r\n"
              "\"fivem_x.exe\",\"4254\",\"Console\",\"1\",\"999 K\"\r\n"
              "\"FiveM.exe\",\"4258\",\"Console\",\"1\",\"1,000 K\"\r\n"
              "\"FiveMagic.exe\",\"4262\",\"Console\",\"1\",\"0 K\"\r\n");

    // Stop matches names without regard to case, and one stop ends both processes of that name,
    // since no row is left afterwards.
    machine.winsim({"proc", "stop", "fivem.exe"});
    machine.winsim({"proc", "stop", "FiveM_b3095_GTAProcess.exe"});
    machine.winsim({"proc", "stop", "FIVEM_X.EXE"});
    machine.winsim({"proc", "stop", "FiveMagic.exe"});
    EXPECT_EQ(tasklist(fivem_query).out, no_tasks);
}

TEST(Tasklist, FiltersOptionsAndHeader) {
    TestMachine machine({});
    machine.winsim({"proc", "start", "FiveM.exe"});
    machine.winsim({"proc", "start", "notepad.exe"});
    // Both rows show 812,344 K, the memory a process gets when started without --memory-kb.
    const std::string fivem_row = "\"FiveM.exe\",\"4242\",\"Console\",\"1\",\"812,344 K\"\r\n";
    const std::string notepad_row = "\"notepad.exe\",\"4246\",\"Console\",\"1\",\"812,344 K\"\r\n";
    const std::string header = "\"Image Name\",\"PID\",\"Session Name\",\"Session#\",\"Mem Usage\"\r\n";
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // In order: an exact name with the key, operator and value in any case; options with '-' in
    // any case and order; no filter lists all; ne inverts; without '*' the whole name must match;
    // leaving out /NH adds the header row.
    const std::vector<Case> cases{
        {{"/FI", "imagename EQ fivem.EXE", "/FO", "CSV", "/NH"}, fivem_row},
        {{"-fo", "csv", "-nh", "-fi", "IMAGENAME eq FiveM*"}, fivem_row},
        {{"/FO", "CSV", "/NH"}, fivem_row + notepad_row},
        {{"/FI", "IMAGENAME ne FiveM*", "/FO", "CSV", "/NH"}, notepad_row},
        {{"/FI", "IMAGENAME eq FiveM", "/FO", "CSV", "/NH"}, no_tasks},
        {{"/FI", "IMAGENAME eq FiveM*", "/FO", "CSV"}, header + fivem_row},
    };
    for (const Case& c : cases) {
        const auto result = tasklist(c.args);
        // Every case has at least two arguments, so c.args[1] is safe as a failure label.
        EXPECT_EQ(result.exit_code, 0u) << c.args[1];
        EXPECT_EQ(result.out, c.out) << c.args[1];
    }
}

TEST(Tasklist, CommandLinesItDoesNotKnowFail) {
    TestMachine machine({});
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // Each failure exits 1 with nothing on standard output; option errors add a usage line, and
    // filter errors on other fields or operators do not.
    const std::vector<Case> cases{
        {{"/X"}, "ERROR: Invalid argument/option - '/X'.\r\nType \"TASKLIST /?\" for usage.\r\n"},
        {{"FiveM.exe"}, "ERROR: Invalid argument/option - 'FiveM.exe'.\r\nType \"TASKLIST /?\" for usage.\r\n"},
        {{"/FO", "CSV", "/FI"}, "ERROR: Invalid syntax. Value expected for '/FI'.\r\nType \"TASKLIST /?\" for usage.\r\n"},
        {{"/FI", "PID eq 4242", "/FO", "CSV"}, "ERROR: The search filter cannot be recognized.\r\n"},
        {{"/FI", "IMAGENAME gt x", "/FO", "CSV"}, "ERROR: The search filter cannot be recognized.\r\n"},
        {{"/FO", "TABLE"}, "ERROR: Invalid argument/option - 'TABLE'.\r\nType \"TASKLIST /?\" for usage.\r\n"},
    };
    for (const Case& c : cases) {
        const auto result = tasklist(c.args);
        EXPECT_EQ(result.exit_code, 1u) << c.args[0];
        EXPECT_EQ(result.out, "") << c.args[0];
        EXPECT_EQ(result.err, c.err) << c.args[0];
    }
}

}  // namespace
