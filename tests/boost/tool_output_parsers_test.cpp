#include "boost/tool_adapters.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace norvik::boost {
namespace {

struct TextCase {
    std::string text;
    std::optional<std::string> expected;
};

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

TEST(ParseServiceState, DecidesOnTheFirstStateLineWithAKnownWord) {
    const TextCase cases[] = {
        {"\r\nSERVICE_NAME: wuauserv\r\n        TYPE               : 20  WIN32_SHARE_PROCESS\r\n"
         "        STATE              : 4  RUNNING\r\n"
         "                                (STOPPABLE, NOT_PAUSABLE, ACCEPTS_SHUTDOWN)\r\n",
         "RUNNING"},
        {"        STATE              : 1  STOPPED\r\n", "STOPPED"},
        {"STATE : 2  START_PENDING", "PENDING"},
        {"STATE : 3  STOP_PENDING\n", "PENDING"},
        {"STATE : 7  PAUSED\r\n", std::nullopt},
        {"STATE : 7  PAUSED\r\nSTATE : 1  STOPPED\r\n", "STOPPED"},
        {"        state              : 4  RUNNING\r\n", std::nullopt},
        {"  TYPE : RUNNING\r\n", std::nullopt},
        {"STATE RUNNING STOPPED", "RUNNING"},
        {"[SC] EnumQueryServicesStatus:OpenService FAILED 1060:\r\n\r\n"
         "The specified service does not exist as an installed service.\r\n\r\n",
         std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_service_state(c.text), c.expected) << c.text;
}

TEST(ParseAcSettingIndex, ReadsTheFirstAcIndexLine) {
    const struct {
        std::string text;
        std::optional<std::uint32_t> expected;
    } cases[] = {
        {"      Possible Settings units:         %\r\n"
         "    Current AC Power Setting Index: 0x00000064\r\n"
         "    Current DC Power Setting Index: 0x00000032\r\n",
         100},
        {"Current AC Power Setting Index: 0x0x0x32", 50},
        {"Current AC Power Setting Index: +1F", 31},
        {"Current AC Power Setting Index: 0xffffffff", 0xFFFFFFFFu},
        {"Current AC Power Setting Index: 0x100000000", std::nullopt},
        {"Current AC Power Setting Index: 0x", std::nullopt},
        {"Current AC Power Setting Index: 0x64 %", std::nullopt},
        {"Current AC Power Setting Index: -1", std::nullopt},
        {"Current AC Power Setting Index 0x10", std::nullopt},  // no colon: the whole line is read
        {"Current AC Power Setting Index: none\r\nCurrent AC Power Setting Index: 0x10\r\n", std::nullopt},
        {"current ac power setting index: 0x10", std::nullopt},
        {"Current DC Power Setting Index: 0x10", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_ac_setting_index(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace norvik::boost
