#include "boost/tool_adapters.hpp"

#include "../support/test_machine.hpp"

#include <gtest/gtest.h>

namespace norvik::boost {
namespace {

TEST(ToolAdapters, YieldStandardOutputWhateverTheExitCode) {
    test::TestMachine machine;
    const struct {
        const char* body;
        std::string out;
    } cases[] = {
        {"echo 'Invalid Parameters -- try \"/?\" for help'; echo noise >&2; exit 1\n",
         "Invalid Parameters -- try \"/?\" for help\n"},
        {"exit 0\n", ""},
        {"exit 1\n", ""},
        {"printf 'bad \\377 byte\\r\\n'\n", "bad \xEF\xBF\xBD byte\r\n"},
        {"printf '%s|' \"$@\"\n", "/query|SCHEME_CURRENT|a b|"},
    };
    for (const auto& c : cases) {
        machine.install_script("powercfg", c.body);
        EXPECT_EQ(run_powercfg({"/query", "SCHEME_CURRENT", "a b"}), ProcessResult(c.out)) << c.body;
    }
    machine.install_script("sc", "printf '%s|' \"$@\"; exit 1060\n");
    EXPECT_EQ(run_sc("query", "wuauserv"), ProcessResult("query|wuauserv|"));
}

TEST(ToolAdapters, AToolThatCannotStartFailsWithTheSystemsText) {
    test::TestMachine machine;
    std::filesystem::remove(machine.machine().system32() / "powercfg.exe");
    std::filesystem::remove(machine.machine().system32() / "sc.exe");
    const auto powercfg = run_powercfg({"/getactivescheme"});
    ASSERT_FALSE(powercfg);
    EXPECT_TRUE(powercfg.error().ends_with(" (os error 2)")) << powercfg.error();
    EXPECT_EQ(run_sc("query", "BITS"), powercfg);
}

}  // namespace
}  // namespace norvik::boost
