// Built as a release build compiles the test switches: the variables that
// steer a test build do nothing here.
#include "plugin_test_support.hpp"
#include "shell/plugins/opener.hpp"
#include "shell/plugins/test_switches.hpp"

#include <gtest/gtest.h>

namespace norvik::plugins {
namespace {

TEST(ReleaseBuild, IgnoresEveryTestSwitchInTheEnvironment) {
    const char* names[] = {url_opener_switch, updater_endpoint_switch, updater_pubkey_switch, invoke_key_switch};
    for (const char* name : names) {
        const test::ScopedEnv set{name, "/tmp/stand-in"};
        EXPECT_EQ(test_switch(name), std::nullopt) << name;
    }
    const test::ScopedEnv opener{url_opener_switch, "/tmp/stand-in"};
    EXPECT_EQ(url_handler_program(), "xdg-open");
    EXPECT_FALSE(test_build());  // nor does --automation open the window to WebDriver
}

}  // namespace
}  // namespace norvik::plugins
