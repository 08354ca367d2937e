// Windows' console tools print in the console's OEM code page. This suite
// runs on its own under a German locale, where Wine's OEM code page is 850
// (its CTest entry sets LC_ALL): a tool's code-page-850 bytes are read as the
// text they stand for, on both streams.
#include "common/process_runner.hpp"
#include "platform/platform.hpp"
#include "win32_test_support.hpp"

#include <gtest/gtest.h>

namespace {

namespace platform = norvik::platform;

TEST(Win32OemCodePage, ToolOutputIsDecodedFromTheOemCodePage) {
    ASSERT_EQ(::GetOEMCP(), 850u) << "run under LC_ALL=de_DE.UTF-8";
    const auto run = platform::run_tool(platform::path_text(norvik::test::self_program()),
                                        norvik::test::child_args("cp850"));
    ASSERT_TRUE(run) << run.error().text;
    const std::string expected = "H\xC3\xB6" "chstleistung f\xC3\xBCr Bj\xC3\xB8rn \xC2\xBD\xC3\x9F\xC2\xBB\r\n";
    EXPECT_EQ(platform::tool_output_text(run->out), expected);
    EXPECT_EQ(norvik::tool_failure_text("powercfg", *run), expected) << "a failure's text too";
}

}  // namespace
