// Building the application context on its own thread, and the program's
// start-up failures.

#include "shell/app_context.hpp"
#include "support/test_machine.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <limits>

namespace norvik::shell {
namespace {

// context_on_thread runs the builder on a new thread with the requested stack size and returns the
// builder's result. The lambda measures that thread from inside it and captures the results by
// reference.
TEST(AppContext, IsBuiltOnAThreadWithAnEightMebibyteStack) {
    std::size_t stack = 0;
    bool other_thread = false;
    const pthread_t caller = pthread_self();
    auto context = context_on_thread(context_stack_bytes, [&]() -> std::expected<AppContext, std::string> {
        pthread_attr_t attr;
        // pthread_getattr_np reads the running thread's actual attributes, so the stack size seen
        // is the one the thread was created with.
        pthread_getattr_np(pthread_self(), &attr);
        pthread_attr_getstacksize(&attr, &stack);
        pthread_attr_destroy(&attr);
        // pthread_equal returns zero for different threads, so other_thread is true only when the
        // builder did not run on the test's own thread.
        other_thread = pthread_equal(caller, pthread_self()) == 0;
        return build_app_context();
    });
    ASSERT_TRUE(context.has_value()) << context.error();
    EXPECT_TRUE(other_thread);
    // 8388608 is 8 × 1024 × 1024. The check is a lower bound because the size read back may exceed
    // the size requested.
    EXPECT_GE(stack, std::size_t{8388608});
    EXPECT_EQ(context->config.windows.at(0).label, "main");
    EXPECT_EQ(context->grant, &capability_grant());
    // Three assets, matching the three files asset_table holds in its own test.
    EXPECT_EQ(context->assets.size(), 3u);
}

TEST(AppContext, ReportsABuilderThatFails) {
    const auto context = context_on_thread(context_stack_bytes, []() -> std::expected<AppContext, std::string> {
        // The builder's error text is kept and given the fixed prefix shown below.
        return std::unexpected("broken literal");
    });
    ASSERT_FALSE(context.has_value());
    EXPECT_EQ(context.error(), "failed to create the application context: broken literal");
}

TEST(AppContext, ReportsAThreadThatCannotStart) {
    bool ran = false;
    // Half of the largest size_t is a stack no thread can be given. Creation fails before the
    // lambda runs, so ran stays false.
    const auto context = context_on_thread(std::numeric_limits<std::size_t>::max() / 2,
                                           [&]() -> std::expected<AppContext, std::string> {
                                               ran = true;
                                               return build_app_context();
                                           });
    ASSERT_FALSE(context.has_value());
    EXPECT_FALSE(ran);
    // The message names the 8MiB stack even though a different size was requested. It also
    // includes the operating system's error code.
    EXPECT_TRUE(context.error().starts_with("unable to create thread with 8MiB stack: ")) << context.error();
    EXPECT_NE(context.error().find("(os error "), std::string::npos) << context.error();
}

TEST(AppContext, UpdaterSettingsAreCompleteAndHttps) {
    const auto config = make_app_config();
    const auto updater = updater_settings(config);
    ASSERT_EQ(updater.endpoints.size(), 1u);
    // Exactly one endpoint, fetched over https and naming latest.json.
    EXPECT_TRUE(updater.endpoints[0].starts_with("https://"));
    EXPECT_TRUE(updater.endpoints[0].ends_with("/latest.json"));
    EXPECT_EQ(updater.pubkey.size(), 152u);
}

// DISPLAY and WAYLAND_DISPLAY are empty. HOME and XDG_DATA_HOME point at a fresh temporary folder,
// so the run writes nothing into a real user's folders.
TEST(Program, WithoutADisplayItSaysSoAndEndsWith101) {
    test::TempDir home;
    const auto run = test::run_program(NORVIK_PROGRAM_PATH, {},
                                       {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"HOME", home.path().string()},
                                        {"XDG_DATA_HOME", home.path().string()}});
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_TRUE(run.err.starts_with("error while running Norvik: no display")) << run.err;
    EXPECT_NE(run.err.find("xvfb-run"), std::string::npos) << run.err;
    // Exactly one newline: the whole report, including the xvfb-run hint, is a single line.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

}  // namespace
}  // namespace norvik::shell
