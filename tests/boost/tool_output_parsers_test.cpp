/*
 * Table-driven tests pin how the parsers read the text powercfg and sc print: a scheme GUID, a
 * service state, a setting's AC index, one joined line of a tool's answer and sc's failure code.
 * Each case feeds raw output, with its real line ends and spacing, to one function and compares
 * the whole result. A std::nullopt means the text must be rejected rather than half-read. The
 * failure message streams the input, so a failing case names itself. The sc cases tie the exit
 * status, which may hold only its low byte, to the code printed on sc's own FAILED line.
 */
#include "boost/tool_adapters.hpp"
#include "boost/tool_output_parsers.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace norvik::boost {
namespace {

// One parser input and its expected result; nullopt marks a case where no GUID may be found.
struct TextCase {
    std::string text;
    std::optional<std::string> expected;
};

// A GUID-shaped token is 36 characters: 32 hex digits and exactly four hyphens, as in 8+4+4+4+12
// digits plus 4 hyphens. Braces and surrounding words are not part of it, upper case comes back
// lower, and non-ASCII spaces also separate tokens.
TEST(ParseSchemeGuid, TakesTheFirstGuidShapedToken) {
    const TextCase cases[] = {
        {"Power Scheme GUID: 381b4222-f694-41f0-9685-ff5bb260df2e  (Balanced)\r\n",
         "381b4222-f694-41f0-9685-ff5bb260df2e"},
        {"GUID: 8C5E7FDA-E8BF-4A96-9A85-A6E23A8C635C (High performance)", "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c"},
        {"{8C5E7FDA-E8BF-4A96-9A85-A6E23A8C635C}", "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c"},
        {"a 381b4222-f694-41f0-9685-ff5bb260df2e b a1841308-3541-4fab-bc81-f71556f20b4a",
         "381b4222-f694-41f0-9685-ff5bb260df2e"},
        // Hyphens anywhere count; only their number matters.
        {"x ----0123456789abcdef0123456789abcdef", "----0123456789abcdef0123456789abcdef"},
        {"381b4222ff6944-1f0-9685-ff5bb260df2e", std::nullopt},      // three hyphens
        {"381b-4222-f694-41f0-9685-ff5bb260df2", std::nullopt},      // five hyphens
        {"381b4222-f694-41f0-9685-ff5bb260df2", std::nullopt},       // 35 characters
        {"381b4222-f694-41f0-9685-ff5bb260df2ee", std::nullopt},     // 37 characters
        {"381b4222-f694-41f0-9685-ff5bb260dg2e", std::nullopt},      // not hex inside
        {"Schema\u00a0381b4222-f694-41f0-9685-ff5bb260df2e\u3000(Ausbalanciert)",
         "381b4222-f694-41f0-9685-ff5bb260df2e"},                   // Unicode spaces
        {"", std::nullopt},
        {"Unable to set the active power scheme. The power scheme, subgroup or setting specified does not exist.",
         std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_scheme_guid(c.text), c.expected) << c.text;
}

// Only lines whose first word is STATE, in capitals, are read. The first known state word on such
// a line decides, so "STATE RUNNING STOPPED" is running, while "STATE : 9" alone passes the
// decision to the next line.
TEST(ParseServiceState, DecidesOnTheFirstStateLineWithAKnownWord) {
    using enum ServiceState;
    const struct {
        std::string text;
        std::optional<ServiceState> expected;
    } cases[] = {
        {"\r\nSERVICE_NAME: wuauserv\r\n        TYPE               : 20  WIN32_SHARE_PROCESS\r\n"
         "        STATE              : 4  RUNNING\r\n"
         "                                (STOPPABLE, NOT_PAUSABLE, ACCEPTS_SHUTDOWN)\r\n",
         running},
        {"        TYPE               : 20  WIN32_SHARE_PROCESS\r\n        STATE              : 1  STOPPED\r\n",
         stopped},
        {"STATE : 2  START_PENDING", start_pending},
        {"STATE : 3  STOP_PENDING\n", stop_pending},
        {"STATE : 5  CONTINUE_PENDING\r\n", continue_pending},
        {"STATE : 6  PAUSE_PENDING\r\n", pause_pending},
        {"STATE : 7  PAUSED\r\nSTATE : 1  STOPPED\r\n", paused},
        {"STATE : 9\r\nSTATE : 1  STOPPED\r\n", stopped},  // a line without a state word does not decide
        {"        state              : 4  RUNNING\r\n", std::nullopt},
        {"  TYPE : RUNNING\r\n", std::nullopt},
        {"STATE RUNNING STOPPED", running},
        {"[SC] EnumQueryServicesStatus:OpenService FAILED 1060:\r\n\r\n"
         "The specified service does not exist as an installed service.\r\n\r\n",
         std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_service_state(c.text), c.expected) << c.text;
}

// The core-parking setting GUID that setting_block prints, given here in lower case.
constexpr const char* min_cores = "0cc5b647-c1df-4637-891a-dec35c318583";

// The block of the core-parking setting as powercfg prints it, with the
// labels given (English, or any other words) and the AC and DC values.
std::string setting_block(const std::string& range_label, const std::string& index_label, const std::string& ac,
                          const std::string& dc) {
    // Four range lines and then two index lines, AC before DC; only this layout tells them apart,
    // since the labels change with the language.
    return "Power Scheme GUID: 8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c  (High performance)\r\n"
           "  Subgroup GUID: 54533251-82be-4824-96c1-47b60b740d00  (Processor power management)\r\n"
           "    GUID Alias: SUB_PROCESSOR\r\n"
           "    Power Setting GUID: 0cc5b647-c1df-4637-891a-dec35c318583  (x)\r\n"
           "      GUID Alias: CPMINCORES\r\n"
           "      " + range_label + ":        0x00000000\r\n"
           "      " + range_label + ":        0x00000064\r\n"
           "      " + range_label + ":     0x00000001\r\n"
           "      " + range_label + ":         %\r\n"
           "    " + index_label + ": " + ac + "\r\n"
           "    " + index_label + ": " + dc + "\r\n\r\n";
}

// Values are hex with an optional 0x: 0x28 is 40, 1F is 31 and 0x32 is 50. 0xffffffff is the
// largest value that fits 32 bits, and one more digit gives nullopt. An empty number, trailing
// text or a minus sign also gives nullopt.
TEST(ParseAcSettingIndex, ReadsTheFirstIndexLineOfTheSettingsBlockInAnyLanguage) {
    const std::string english_range = "Minimum Possible Setting";
    const std::string english_index = "Current AC Power Setting Index";
    const struct {
        std::string text;
        std::optional<std::uint32_t> expected;
    } cases[] = {
        {setting_block(english_range, english_index, "0x00000028", "0x00000032"), 40},
        {setting_block("Mögliche Einstellung", "Aktueller Index für Wechselstrom", "0x00000028", "0x00000032"), 40},
        {setting_block("可能な設定", "現在の AC 電源設定のインデックス", "0x0000000a", "0x00000064"), 10},
        {setting_block(english_range, english_index, "0x0x0x32", "0x1"), 50},
        {setting_block(english_range, english_index, "+1F", "0x1"), 31},
        {setting_block(english_range, english_index, "0xffffffff", "0x1"), 0xFFFFFFFFu},
        {setting_block(english_range, english_index, "0x100000000", "0x1"), std::nullopt},
        {setting_block(english_range, english_index, "0x", "0x1"), std::nullopt},
        {setting_block(english_range, english_index, "0x64 %", "0x1"), std::nullopt},
        {setting_block(english_range, english_index, "-1", "0x1"), std::nullopt},
        // Another setting's block before this one is not read.
        {"    Power Setting GUID: 11111111-1111-1111-1111-111111111111  (y)\r\n"
         "    Current AC Power Setting Index: 0x00000005\r\n\r\n" +
             setting_block(english_range, english_index, "0x00000007", "0x1"),
         7},
        // Tab indentation and LF line ends.
        {"\tPower Setting GUID: 0CC5B647-C1DF-4637-891A-DEC35C318583\n\t\tGUID Alias: CPMINCORES\n\tAC: 0x3\n\tDC: 0x4\n", 3},
        // The block ends at its empty line: nothing after it is the setting's.
        {"    Power Setting GUID: 0cc5b647-c1df-4637-891a-dec35c318583  (x)\r\n"
         "      GUID Alias: CPMINCORES\r\n\r\n"
         "    Current AC Power Setting Index: 0x00000005\r\n",
         std::nullopt},
        {"    Current AC Power Setting Index: 0x00000005\r\n", std::nullopt},  // the setting is not named
        {"", std::nullopt},
    };
    // The GUID is passed in lower case, while the tab case prints it in upper case, so the match
    // must ignore case.
    for (const auto& c : cases) EXPECT_EQ(parse_ac_setting_index(c.text, min_cores), c.expected) << c.text;
}

// Line breaks and blank lines between words collapse to one space and both ends are trimmed, so
// whitespace-only text becomes empty.
TEST(OneLine, JoinsTheWordsOfAToolAnswer) {
    EXPECT_EQ(one_line("[SC] StartService FAILED 5:\r\n\r\nAccess is denied.\r\n\r\n"),
              "[SC] StartService FAILED 5: Access is denied.");
    EXPECT_EQ(one_line(" \r\n"), "");
}

// The cases expect the code from sc's FAILED line only when its low byte equals the exit status.
// 1060 is 4 × 256 + 36, so status 36 with that line gives 1060, while status 7 or 0 stays as it
// is.
TEST(ScErrorCode, TakesScsOwnLineWhereTheExitStatusHoldsOnlyItsLowByte) {
    const std::string gone = "[SC] EnumQueryServicesStatus:OpenService FAILED 1060:\r\n\r\nThe specified service "
                             "does not exist as an installed service.\r\n";
    const std::string running = "[SC] StartService FAILED 1056:\r\n\r\nAn instance of the service is already running.";
    const struct {
        std::uint32_t exit_code;
        std::string out;
        std::uint32_t expected;
    } cases[] = {
        {36, gone, 1060},      // 1060 as 8 bits
        {1060, gone, 1060},    // a full exit status
        {32, running, 1056},
        {5, "[SC] OpenService FAILED 5:\r\n\r\nAccess is denied.", 5},
        {36, "no failure line", 36},
        {7, gone, 7},          // a status that is not the line's code wins
        {0, gone, 0},
        {36, "FAILED 1060 without the colon", 36},
        {36, "[SC] X FAILED 99999999999:", 36},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sc_error_code(c.exit_code, c.out), c.expected) << c.exit_code << " " << c.out;
    }
    // The code is the number between "FAILED " and the colon. A number too large for 32 bits, as
    // in the 99999999999 case, falls back to the exit status.
    EXPECT_EQ(parse_sc_failure_code("[SC] StartService FAILED 1056:"), 1056u);
    EXPECT_EQ(parse_sc_failure_code("SERVICE_NAME: BITS"), std::nullopt);
}

}  // namespace
}  // namespace norvik::boost
