/*
 * Tests FiveM detection at two levels: parse_tasklist on fixed tasklist output, and tasklist_fivem
 * with is_fivem_running against processes started and stopped in the simulated machine.
 * parse_tasklist takes each line's first quoted field and keeps only names that begin with FiveM
 * in that exact case. Each name appears once, in order of first appearance.
 */
#include "common/fivem_detect.hpp"

#include "../support/test_machine.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace norvik {
namespace {

using Names = std::vector<std::string>;

// what names the case in a failure message.
struct ParseCase {
    const char* what;
    std::string output;
    Names expected;
};

// Leading quotes are skipped and the name runs to the next quote or the line end, so an unquoted
// row keeps its whole text. A leading space makes the line fail the FiveM test.
TEST(ParseTasklist, KeepsDistinctFiveMImagesInOrder) {
    const ParseCase cases[] = {
        {"rows with CRLF",
         "\"FiveM.exe\",\"10488\",\"Console\",\"1\",\"94,216 K\"\r\n"
         "\"FiveM_b3095_GTAProcess.exe\",\"11320\",\"Console\",\"1\",\"2,812,344 K\"\r\n",
         {"FiveM.exe", "FiveM_b3095_GTAProcess.exe"}},
        {"rows with LF",
         "\"FiveM.exe\",\"10488\",\"Console\",\"1\",\"94,216 K\"\n"
         "\"FiveM_b3095_GTAProcess.exe\",\"11320\",\"Console\",\"1\",\"2,812,344 K\"\n",
         {"FiveM.exe", "FiveM_b3095_GTAProcess.exe"}},
        {"last row without line end", "\"FiveM.exe\",\"1\"\r\n\"FiveM_x.exe\",\"2\"",
         {"FiveM.exe", "FiveM_x.exe"}},
        {"duplicates keep first appearance",
         "\"FiveM_GTAProcess.exe\",\"1\"\r\n\"FiveM.exe\",\"2\"\r\n\"FiveM_GTAProcess.exe\",\"3\"\r\n",
         {"FiveM_GTAProcess.exe", "FiveM.exe"}},
        {"other letter case is not FiveM",
         "\"fivem_x.exe\",\"1\"\r\n\"FIVEM.EXE\",\"2\"\r\n\"Fivem.exe\",\"3\"\r\n\"FiveM.exe\",\"4\"\r\n",
         {"FiveM.exe"}},
        {"no match", "INFO: No tasks are running which match the specified criteria.\r\n", {}},
        {"only quotes", "\"\"\"\"\r\n\"\r\n", {}},
        {"empty", "", {}},
        {"blank lines", "\r\n\n\r\n", {}},
        {"no further quote", "FiveM_b2802_GTAProcess.exe 4242 Console\r\n",
         {"FiveM_b2802_GTAProcess.exe 4242 Console"}},
        {"unclosed quote", "\"FiveM.exe", {"FiveM.exe"}},
        {"several leading quotes", "\"\"\"FiveM.exe\",\"1\"\n", {"FiveM.exe"}},
        {"bare name", "\"FiveM\"\n", {"FiveM"}},
        {"leading space is not FiveM", " \"FiveM.exe\",\"1\"\n", {}},
        {"error text", "ERROR: Invalid argument/option - '/XX'.\r\nType \"TASKLIST /?\" for usage.\r\n", {}},
        {"replacement characters kept", "\"FiveM_\xEF\xBF\xBD.exe\",\"1\"\n", {"FiveM_\xEF\xBF\xBD.exe"}},
    };
    for (const ParseCase& c : cases) EXPECT_EQ(parse_tasklist(c.output), c.expected) << c.what;
}

// tasklist's own filter ignores case, so fivem_tool.exe reaches the output, and parse_tasklist is
// what drops it.
TEST(FiveMDetection, FollowsTheMachinesProcessesThroughTasklist) {
    test::TestMachine machine;
    // Before any process starts, nothing counts as running.
    EXPECT_FALSE(is_fivem_running());
    EXPECT_EQ(parse_tasklist(tasklist_fivem()), Names{});

    machine.winsim({"proc", "start", "FiveM.exe"});
    machine.winsim({"proc", "start", "FiveM_b3095_GTAProcess.exe"});
    machine.winsim({"proc", "start", "fivem_tool.exe"});
    machine.winsim({"proc", "start", "notepad.exe"});

    const std::string output = tasklist_fivem();
    EXPECT_NE(output.find("\"fivem_tool.exe\""), std::string::npos) << output;  // tasklist ignores case
    EXPECT_EQ(output.find("notepad"), std::string::npos) << output;
    EXPECT_EQ(parse_tasklist(output), (Names{"FiveM.exe", "FiveM_b3095_GTAProcess.exe"}));
    EXPECT_TRUE(is_fivem_running());

    machine.winsim({"proc", "stop", "FiveM.exe"});
    EXPECT_EQ(parse_tasklist(tasklist_fivem()), Names{"FiveM_b3095_GTAProcess.exe"});
    machine.winsim({"proc", "stop", "FiveM_b3095_GTAProcess.exe"});
    EXPECT_FALSE(is_fivem_running());
}

// With tasklist.exe deleted, the query gives empty output instead of failing, and detection reads
// that as not running.
TEST(FiveMDetection, AMissingTasklistMeansNotRunning) {
    test::TestMachine machine;
    machine.winsim({"proc", "start", "FiveM.exe"});
    ASSERT_TRUE(is_fivem_running());

    std::filesystem::remove(machine.machine().system32() / "tasklist.exe");
    EXPECT_EQ(tasklist_fivem(), "");
    EXPECT_FALSE(is_fivem_running());
}

}  // namespace
}  // namespace norvik
