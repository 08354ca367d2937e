// run_tool's overall time limit on the simulated machine: a tool still
// running at the limit is ended with what it started, and the run fails.
#include "../support/eventually.hpp"
#include "../support/test_machine.hpp"

#include "platform/platform.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace {

namespace fs = std::filesystem;
namespace platform = norvik::platform;
using namespace std::chrono_literals;
using norvik::test::TestMachine;

// Gone, or a zombie that nobody has reaped yet.
bool has_ended(const std::string& pid) {
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t paren = text.rfind(')');
    return text.empty() || (paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] == 'Z');
}

TEST(RunToolLimit, AToolStillRunningAtTheLimitIsEndedWithWhatItStarted) {
    TestMachine machine({});
    const fs::path pid_file = machine.root() / "child.pid";
    const struct {
        const char* case_name;
        std::string body;
    } cases[] = {
        {"sleeps", "sleep 600\n"},
        {"leaves a child holding the pipe", "sleep 600 &\necho $! > '" + pid_file.string() + "'\n"},
        {"closes its streams and goes on", "exec >/dev/null 2>&1\nsleep 600\n"},
    };
    for (const auto& c : cases) {
        fs::remove(pid_file);
        machine.install_script("slow", c.body);
        const auto run = platform::run_tool_within("slow", {}, 300ms);
        ASSERT_FALSE(run) << c.case_name;
        EXPECT_EQ(run.error().code, platform::win_error::timeout) << c.case_name;
        EXPECT_EQ(run.error().text, "slow did not finish within 300 ms and was ended") << c.case_name;
        if (fs::exists(pid_file)) {
            std::string pid = norvik::test::read_file(pid_file);
            pid.erase(pid.find_last_not_of('\n') + 1);
            EXPECT_TRUE(norvik::test::eventually([&] { return has_ended(pid); }))
                << c.case_name << ": the child " << pid << " lives on";
        }
    }
}

TEST(RunToolLimit, AToolThatEndsInTimeComesBackWhole) {
    TestMachine machine({});
    machine.install_script("quick", "echo out; echo err >&2; exit 3\n");
    const auto run = platform::run_tool_within("quick", {}, 60s);
    ASSERT_TRUE(run) << run.error().text;
    EXPECT_EQ(run->exit_code, 3u);
    EXPECT_EQ(run->out, "out\n");
    EXPECT_EQ(run->err, "err\n");
}

TEST(RunToolLimit, TheMachineCanShortenTheLimitOfEveryRun) {
    TestMachine machine({});
    machine.install_script("slow", "sleep 600\n");
    machine.winsim({"set", "faults", R"({"tool_time_limit_ms":200})"});
    const auto run = platform::run_tool("slow", {});
    ASSERT_FALSE(run);
    EXPECT_EQ(run.error().text, "slow did not finish within 200 ms and was ended");
    EXPECT_EQ(platform::tool_timeout_error("powercfg", platform::default_tool_time_limit).text,
              "powercfg did not finish within 60 s and was ended");
}

// Within one scope (one command) a tool that has reached its limit is not
// started again: its later runs fail at once with the same error. Other tools
// run, an inner scope is part of the outer one, and after the scope the tool
// is tried again.
TEST(RunToolLimit, AScopeRunsAToolThatTimedOutNoMore) {
    TestMachine machine({});
    const fs::path starts = machine.root() / "starts";
    machine.install_script("slow", "echo x >> '" + starts.string() + "'\nsleep 600\n");
    machine.install_script("quick", "echo done\n");
    machine.winsim({"set", "faults", R"({"tool_time_limit_ms":1000})"});
    const std::string timed_out = "slow did not finish within 1 s and was ended";
    const auto started = [&] { return std::ranges::count(norvik::test::read_file(starts), '\n'); };
    {
        const platform::ToolRunScope command;
        ASSERT_EQ(platform::run_tool("slow", {}).error().text, timed_out);
        {
            const platform::ToolRunScope inner;
            const auto again = platform::run_tool("SLOW", std::vector<std::string>{"other", "args"});
            ASSERT_FALSE(again);
            EXPECT_EQ(again.error().code, platform::win_error::timeout);
            EXPECT_EQ(again.error().text, timed_out);
        }
        EXPECT_EQ(platform::run_tool("slow", {}).error().text, timed_out);
        EXPECT_EQ(started(), 1);
        const auto quick = platform::run_tool("quick", {});
        ASSERT_TRUE(quick) << quick.error().text;
        EXPECT_EQ(quick->out, "done\n");
    }
    EXPECT_EQ(platform::run_tool("slow", {}).error().text, timed_out);
    EXPECT_EQ(started(), 2);
}

}  // namespace
