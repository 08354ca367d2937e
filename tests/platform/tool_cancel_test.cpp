// cancel_tool_runs: the tool a run waits on is ended with what it started,
// and later runs fail at once. A cancel lasts for the process, so each case
// runs in a child process of its own.
#include "../support/test_machine.hpp"

#include "platform/platform.hpp"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <thread>

namespace {

namespace fs = std::filesystem;
namespace platform = norvik::platform;
using namespace std::chrono_literals;
using norvik::test::TestMachine;

// Polls until `check` holds, for up to 10 s.
template <class Check>
bool within_10s(Check check) {
    for (int i = 0; i < 1000; ++i) {
        if (check()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

bool is_cancelled(const platform::Result<platform::ToolRun>& run, std::string_view program) {
    return !run && run.error().code == 1223 && run.error().text == platform::tool_cancelled_error(program).text;
}

[[noreturn]] void finish(const char* failed) {
    if (failed != nullptr) std::fprintf(stderr, "failed: %s\n", failed);
    std::_Exit(failed == nullptr ? 0 : 1);
}

TEST(CancelToolRuns, EndsTheRunningToolWithWhatItStartedAndEveryLaterRun) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TestMachine machine({});
    const fs::path child_pid = machine.root() / "child.pid";
    const fs::path marked = machine.root() / "marked";
    // A tool that hangs, holding its output open in a child of its own too.
    machine.install_script("hang.exe", "sleep 600 &\necho $! > '" + child_pid.string() + "'\nsleep 600\n");
    machine.install_script("mark.exe", "touch '" + marked.string() + "'\n");
    EXPECT_EXIT(
        {
            auto running = std::async(std::launch::async, [] { return platform::run_tool("hang", {}); });
            if (!within_10s([&] { return fs::exists(child_pid) && fs::file_size(child_pid) > 0; })) {
                finish("the tool did not start");
            }
            pid_t child = 0;
            std::ifstream(child_pid) >> child;
            platform::cancel_tool_runs();
            if (running.wait_for(10s) != std::future_status::ready) finish("the run did not end");
            if (!is_cancelled(running.get(), "hang")) finish("the run did not fail as cancelled");
            if (!within_10s([&] { return ::kill(child, 0) != 0; })) finish("what the tool started still runs");
            if (!is_cancelled(platform::run_tool("mark", {}), "mark")) finish("a later run did not fail");
            if (!is_cancelled(platform::run_tool_raw("mark", ""), "mark")) finish("a later raw run did not fail");
            if (fs::exists(marked)) finish("a later run started its tool");
            finish(nullptr);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
