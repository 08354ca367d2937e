/*
 * Tests the process plugin. Restart is checked through the restart_probe program, which is run as
 * a child and logs each of its runs to a file. Exit handling and command-line capture are checked
 * inside this process.
 */
#include "plugin_test_support.hpp"
#include "shell/plugins/process_plugin.hpp"

#include <gtest/gtest.h>

namespace norvik::plugins {
namespace {

using test::TempDir;

TEST(ProcessRestart, RunsTheProgramAgainWithItsArguments) {
    TempDir dir;
    const auto log = dir.path() / "runs.log";
    const auto run = test::run_tool({NORVIK_RESTART_PROBE, log.string(), "first arg", "--flag=x", ""});
    ASSERT_EQ(run.exit_code, 0) << run.output;
    // The empty last argument survives the restart and shows as the trailing space after
    // "--flag=x" on both lines.
    EXPECT_EQ(test::read_file(log), "run 1 probe first arg --flag=x \nrun 2 probe first arg --flag=x \n");
}

TEST(ProcessRestart, RunsTheInstalledProgramNotTheOldImage) {
    // The first run's file is replaced before the restart, as an update's
    // installer replaces it; the restart must start the new file.
    TempDir dir;
    const auto probe = dir.path() / "norvik";
    // Working on a copy lets the probe replace its own file without touching the built probe.
    std::filesystem::copy_file(NORVIK_RESTART_PROBE, probe);
    const auto log = dir.path() / "runs.log";
    // The replacement is a shell script whose shift drops the log path, so it logs only the
    // remaining arguments.
    test::write_file(log.string() + ".next",
                     "#!/bin/sh\nshift\necho \"new version $*\" >> '" + log.string() + "'\n", true);

    const auto run = test::run_tool({probe.string(), log.string(), "a", "b c"});
    ASSERT_EQ(run.exit_code, 0) << run.output;
    // The second line comes from the script, so the restart ran the file now at the probe's path
    // rather than the first image.
    EXPECT_EQ(test::read_file(log), "run 1 probe a b c\nnew version a b c\n");
}

TEST(ProcessPlugin, ExitEndsTheLoopWithItsCode) {
    int loop_ends = 0;
    ProcessPlugin plugin(capture_command_line(0, nullptr), [&] { ++loop_ends; });
    auto normal = plugin.finish(7);
    ASSERT_TRUE(normal);
    EXPECT_EQ(*normal, 7) << "without a request the loop's own code stands";

    // exit runs the loop-ending callback once and requests no restart; finish then returns the
    // requested 3 instead of the 0 it was given.
    ASSERT_TRUE(plugin.exit(3));
    EXPECT_EQ(loop_ends, 1);
    EXPECT_FALSE(plugin.restart_requested());
    auto code = plugin.finish(0);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 3);
}

TEST(ProcessPlugin, CapturesTheProgramFile) {
    const char* argv[] = {"norvik", "--automation", nullptr};
    const auto c = capture_command_line(2, argv);
    EXPECT_EQ(c.args, (std::vector<std::string>{"norvik", "--automation"}));
    // The captured executable is compared with /proc/self/exe resolved, not with argv[0].
    EXPECT_EQ(std::filesystem::path(c.executable), std::filesystem::canonical("/proc/self/exe"));
}

}  // namespace
}  // namespace norvik::plugins
