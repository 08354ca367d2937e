/*
 * Starts the simulated powercfg.exe as a separate process through run_machine_tool and compares
 * its exit codes and CRLF output with exact expected text. The machine keeps powercfg state
 * between runs, so the rows of each table and the steps of each test depend on the runs before
 * them. The tests cover showing and switching the active scheme by GUID, alias or SCHEME_CURRENT.
 * They also cover refusing bad schemes, settings and arguments with exit code 1 and no change.
 * Querying and setting the core-parking minimum separately for each scheme and each power source
 * is tested, including whether the setting is hidden. The last test checks the log entry each run
 * leaves.
 */
#include "sim_tool_runner.hpp"

#include <gtest/gtest.h>

namespace norvik::boost {
namespace {

using testing_support::run_machine_tool;

// Scheme GUIDs for Balanced and High performance, then the subgroup and setting GUIDs that the
// query output names as processor power management and core-parking min cores.
constexpr const char* balanced = "381b4222-f694-41f0-9685-ff5bb260df2e";
constexpr const char* high_perf = "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c";
constexpr const char* sub = "54533251-82be-4824-96c1-47b60b740d00";
constexpr const char* setting = "0cc5b647-c1df-4637-891a-dec35c318583";

// Builds the full /query text for the min-cores setting of one scheme. ac and dc are eight-digit
// hex indexes on a 0 to 0x64 (100 %) scale; for example, 50 prints as 0x00000032. The text ends
// with an empty line.
std::string min_cores_query(const char* scheme_line, const char* alias, const char* ac, const char* dc) {
    return std::string("Power Scheme GUID: ") + scheme_line + "\r\n" +
           "  GUID Alias: " + alias + "\r\n"
           "  Subgroup GUID: 54533251-82be-4824-96c1-47b60b740d00  (Processor power management)\r\n"
           "    GUID Alias: SUB_PROCESSOR\r\n"
           "    Power Setting GUID: 0cc5b647-c1df-4637-891a-dec35c318583  (Processor performance core parking min cores)\r\n"
           "      GUID Alias: CPMINCORES\r\n"
           "      Minimum Possible Setting:        0x00000000\r\n"
           "      Maximum Possible Setting:        0x00000064\r\n"
           "      Possible Settings increment:     0x00000001\r\n"
           "      Possible Settings units:         %\r\n"
           "    Current AC Power Setting Index: " + ac + "\r\n"
           "    Current DC Power Setting Index: " + dc + "\r\n\r\n";
}

// A new machine starts on Balanced.
TEST(SimPowercfg, ReportsAndSwitchesTheActiveScheme) {
    test::TestMachine machine;
    auto run = run_machine_tool(machine, "powercfg", {"/getactivescheme"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "Power Scheme GUID: 381b4222-f694-41f0-9685-ff5bb260df2e  (Balanced)\r\n");

    // Each row depends on the one before. SCHEME_CURRENT keeps High performance, which the first
    // row selected. The switch names match in any case, with / or -, and /s is accepted too. An
    // upper-case GUID is accepted and printed in lower case, and the alias scheme_balanced matches
    // in lower case.
    const struct {
        std::vector<std::string> args;
        const char* active_after;
    } switches[] = {
        {{"/setactive", high_perf}, "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c  (High performance)"},
        {{"-SETACTIVE", "SCHEME_CURRENT"}, "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c  (High performance)"},
        {{"-SetActive", "A1841308-3541-4FAB-BC81-F71556F20B4A"}, "a1841308-3541-4fab-bc81-f71556f20b4a  (Power saver)"},
        {{"/s", "scheme_balanced"}, "381b4222-f694-41f0-9685-ff5bb260df2e  (Balanced)"},
    };
    for (const auto& s : switches) {
        run = run_machine_tool(machine, "powercfg", s.args);
        EXPECT_EQ(run.exit_code, 0) << s.args[0];
        // A successful switch prints nothing.
        EXPECT_EQ(run.out, "") << s.args[0];
        EXPECT_EQ(run_machine_tool(machine, "powercfg", {"-getactivescheme"}).out,
                  std::string("Power Scheme GUID: ") + s.active_after + "\r\n");
    }
}

TEST(SimPowercfg, RefusesUnknownSchemesAndArguments) {
    test::TestMachine machine;
    // Every refusal exits with 1. An unknown but well-formed GUID gets the does-not-exist text. A
    // scheme given by display name, a missing argument, a switch without / or -, an unknown switch
    // and an empty command line all get Invalid Parameters. So do a value above the 100 maximum
    // and a non-numeric value.
    const struct {
        std::vector<std::string> args;
        const char* out;
    } cases[] = {
        {{"/setactive", "00000000-0000-0000-0000-000000000000"},
         "Unable to set the active power scheme. The power scheme, subgroup or setting specified does not exist.\r\n"},
        {{"/setactive", "Balanced"}, "Invalid Parameters -- try \"/?\" for help\r\n"},
        {{"/setactive"}, "Invalid Parameters -- try \"/?\" for help\r\n"},
        {{"getactivescheme"}, "Invalid Parameters -- try \"/?\" for help\r\n"},
        {{"/frobnicate"}, "Invalid Parameters -- try \"/?\" for help\r\n"},
        {{}, "Invalid Parameters -- try \"/?\" for help\r\n"},
        {{"/query", "SCHEME_CURRENT", sub, "00000000-0000-0000-0000-000000000000"},
         "The power scheme, subgroup or setting specified does not exist.\r\n"},
        {{"-setacvalueindex", "SCHEME_CURRENT", sub, setting, "101"}, "Invalid Parameters -- try \"/?\" for help\r\n"},
        {{"-setacvalueindex", "SCHEME_CURRENT", sub, setting, "ten"}, "Invalid Parameters -- try \"/?\" for help\r\n"},
    };
    for (const auto& c : cases) {
        const auto run = run_machine_tool(machine, "powercfg", c.args);
        // The argument list can be empty, so the failure label is guarded.
        EXPECT_EQ(run.exit_code, 1) << (c.args.empty() ? "" : c.args[0]);
        EXPECT_EQ(run.out, c.out) << (c.args.empty() ? "" : c.args[0]);
    }
    // After all the refusals, the active scheme and the min-cores values are still the defaults,
    // so none of them changed anything.
    EXPECT_EQ(run_machine_tool(machine, "powercfg", {"/getactivescheme"}).out,
              std::string("Power Scheme GUID: ") + balanced + "  (Balanced)\r\n");
    EXPECT_EQ(run_machine_tool(machine, "powercfg", {"/query", "SCHEME_CURRENT", sub, setting}).out,
              min_cores_query("381b4222-f694-41f0-9685-ff5bb260df2e  (Balanced)", "SCHEME_BALANCED",
                              "0x00000064", "0x00000064"));
}

TEST(SimPowercfg, QueriesAndChangesTheCoreParkingSetting) {
    test::TestMachine machine;
    // Balanced starts at 100 % (0x64) for both AC and DC.
    auto run = run_machine_tool(machine, "powercfg", {"/query", "SCHEME_CURRENT", sub, setting});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, min_cores_query("381b4222-f694-41f0-9685-ff5bb260df2e  (Balanced)", "SCHEME_BALANCED",
                                       "0x00000064", "0x00000064"));

    // Hidden settings are left out of a query that does not name them.
    EXPECT_EQ(run_machine_tool(machine, "powercfg", {"/query", "SCHEME_CURRENT", sub}).out.find("CPMINCORES"),
              std::string::npos);
    // Removing the hide attribute with -ATTRIB_HIDE prints nothing and makes CPMINCORES appear in
    // the subgroup-wide query.
    run = run_machine_tool(machine, "powercfg", {"-attributes", sub, setting, "-ATTRIB_HIDE"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run_machine_tool(machine, "powercfg", {"/query", "SCHEME_CURRENT", sub}).out.find("CPMINCORES"),
              std::string::npos);

    // Setting AC to 50 prints nothing; the query below shows it as 0x00000032.
    run = run_machine_tool(machine, "powercfg", {"-setacvalueindex", "SCHEME_CURRENT", sub, setting, "50"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "");
    // The subgroup and setting can be given by alias, in any case, and the value in hex: 0x0a is
    // stored as DC 0x0000000a for Balanced, named by its GUID.
    EXPECT_EQ(run_machine_tool(machine, "powercfg", {"/SETDCVALUEINDEX", balanced, "SUB_PROCESSOR", "cpmincores", "0x0a"}).exit_code, 0);
    // Each scheme holds its own values: Balanced's changes leave High
    // performance at the stock 100 %, which only its own GUID changes.
    EXPECT_EQ(run_machine_tool(machine, "powercfg", {"/query", balanced, sub, setting}).out,
              min_cores_query("381b4222-f694-41f0-9685-ff5bb260df2e  (Balanced)", "SCHEME_BALANCED",
                              "0x00000032", "0x0000000a"));
    EXPECT_EQ(run_machine_tool(machine, "powercfg", {"/setactive", high_perf}).exit_code, 0);
    // After the switch, SCHEME_CURRENT in lower case refers to High performance, whose alias
    // prints as SCHEME_MIN.
    EXPECT_EQ(run_machine_tool(machine, "powercfg", {"-QUERY", "scheme_current", sub, setting}).out,
              min_cores_query("8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c  (High performance)", "SCHEME_MIN",
                              "0x00000064", "0x00000064"));
    // SCHEME_MIN names High performance here, so AC 7 lands there and its DC stays at 100.
    EXPECT_EQ(run_machine_tool(machine, "powercfg", {"-setacvalueindex", "SCHEME_MIN", sub, setting, "7"}).exit_code, 0);
    EXPECT_EQ(run_machine_tool(machine, "powercfg", {"/query", high_perf, sub, setting}).out,
              min_cores_query("8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c  (High performance)", "SCHEME_MIN",
                              "0x00000007", "0x00000064"));
    EXPECT_EQ(run_machine_tool(machine, "powercfg", {"/query", balanced, sub, setting}).out,
              min_cores_query("381b4222-f694-41f0-9685-ff5bb260df2e  (Balanced)", "SCHEME_BALANCED",
                              "0x00000032", "0x0000000a"));
}

// Each run adds one log entry with the tool, its arguments and its exit code. The failing
// /setactive nope is logged with exit code 1.
TEST(SimPowercfg, RunsAreLoggedWithTheirExitCodes) {
    test::TestMachine machine;
    run_machine_tool(machine, "powercfg", {"/getactivescheme"});
    run_machine_tool(machine, "powercfg", {"/setactive", "nope"});
    const auto log = machine.tool_log();
    // ASSERT stops the test before log[1] is read if the count is wrong.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0]["tool"], "powercfg");
    EXPECT_EQ(log[0]["args"], nlohmann::json::array({"/getactivescheme"}));
    EXPECT_EQ(log[0]["exit_code"], 0);
    EXPECT_EQ(log[1]["exit_code"], 1);
}

}  // namespace
}  // namespace norvik::boost
