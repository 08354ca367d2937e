// The crash fault: run_tool kills the calling process at the Nth tool run,
// before the tool starts or after it finished.
#include "../support/test_machine.hpp"

#include "platform/platform.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace platform = norvik::platform;
using norvik::test::TestMachine;

// Runs three tasklist queries in a forked child; its wait status.
int status_of_three_runs() {
    // The runs happen in a forked child so that the SIGKILL from the fault ends only the child,
    // and this process can read the cause from the wait status. Exit 10 marks a run that reported
    // failure, which no case expects.
    const pid_t pid = ::fork();
    if (pid == 0) {
        const std::vector<std::string> args{"/FO", "CSV", "/NH"};
        for (int i = 0; i < 3; ++i) {
            if (!platform::run_tool("tasklist", args)) ::_exit(10);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

TEST(FaultInjection, KillAtAToolRunBeforeOrAfterTheTool) {
    struct Case {
        const char* faults;
        bool killed;
        std::size_t tools_that_ran;
    };
    // "before" at run N leaves N-1 logged tools and "after" at run N leaves N. For example, run 2
    // with "after" logs two tools, then the kill. Run 4 lies past the three runs made, and a count
    // given as the string "2" is not taken as a fault, so both exit normally with all three
    // logged.
    const std::vector<Case> cases{
        {R"({})", false, 3},
        {R"({"kill_at_tool_run":2,"kill_when":"before"})", true, 1},
        {R"({"kill_at_tool_run":2})", true, 1},  // "before" is the default
        {R"({"kill_at_tool_run":2,"kill_when":"after"})", true, 2},
        {R"({"kill_at_tool_run":1,"kill_when":"before"})", true, 0},
        {R"({"kill_at_tool_run":3,"kill_when":"after"})", true, 3},
        {R"({"kill_at_tool_run":4,"kill_when":"before"})", false, 3},
        {R"({"kill_at_tool_run":"2"})", false, 3},
    };
    for (const Case& c : cases) {
        // A fresh machine for each case, so the run counter and the tool log start from zero every
        // time.
        TestMachine machine({});
        machine.winsim({"set", "faults", c.faults});
        const int status = status_of_three_runs();
        if (c.killed) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << c.faults;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.faults;
        }
        EXPECT_EQ(machine.tool_log().size(), c.tools_that_ran) << c.faults;
    }
}

// The run count is kept in the machine, not in the process. The first child makes runs 1 to 3 and
// exits cleanly; the second makes run 4, then is killed before run 5. That leaves four logged
// tools while the counter reads five, so the killed run was still counted.
TEST(FaultInjection, TheCountGoesOnAcrossProcesses) {
    TestMachine machine({});
    machine.winsim({"set", "faults", R"({"kill_at_tool_run":5,"kill_when":"before"})"});
    const int first = status_of_three_runs();
    EXPECT_TRUE(WIFEXITED(first) && WEXITSTATUS(first) == 0);
    const int second = status_of_three_runs();
    EXPECT_TRUE(WIFSIGNALED(second) && WTERMSIG(second) == SIGKILL);
    EXPECT_EQ(machine.tool_log().size(), 4u);
    EXPECT_EQ(machine.machine().counter("tool_runs"), 5u);
}

}  // namespace
