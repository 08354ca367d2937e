// The simulated PresentMon as the capture runs it: its CSV on standard output.
#include "invoke_session.hpp"
#include "presentmon_headers.hpp"

#include "../support/test_machine.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

namespace norvik::monitor {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::TestMachine;

constexpr const char* game = "FiveM_b3095_GTAProcess.exe";
const std::vector<std::string> capture_args = {"-process_name", game, "-output_stdout",
                                               "-stop_existing_session", "-terminate_on_proc_exit"};

fs::path presentmon() { return test::winsim_path().parent_path() / "binaries" / "PresentMon.exe"; }

void after(int ms, std::function<void()> step, std::vector<std::thread>& steps) {
    steps.emplace_back([ms, step = std::move(step)] {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        step();
    });
}

// Runs PresentMon with `args` while `script` changes the machine on other
// threads; waits for PresentMon and the script.
test::ProgramRun run_presentmon(const std::vector<std::string>& args,
                                const std::function<void(std::vector<std::thread>&)>& script) {
    std::vector<std::thread> steps;
    script(steps);
    test::ProgramRun run = test::run_program(presentmon(), args);
    for (std::thread& step : steps) step.join();
    return run;
}

// The lines of a CRLF text; fails when a line ends otherwise.
std::vector<std::string> crlf_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "a line without CRLF: " << text.substr(start);
            break;
        }
        lines.push_back(text.substr(start, end - start));
        EXPECT_EQ(lines.back().find('\n'), std::string::npos);
        start = end + 2;
    }
    return lines;
}

std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = line.find(',', start);
        out.push_back(line.substr(start, comma - start));
        if (comma == std::string::npos) return out;
        start = comma + 1;
    }
}

std::size_t column(const char* header, const std::string& name) {
    const std::vector<std::string> names = fields(header);
    return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
}

struct FormCase {
    const char* form;
    const char* header;
    const char* frame_column;
};

class PresentMonForms : public testing::TestWithParam<FormCase> {};

TEST_P(PresentMonForms, RowsAtTheGamesFrameRateUntilTheGameEnds) {
    const FormCase& form = GetParam();
    const TestMachine machine;
    machine.winsim({"set", "presentmon.csv_format", json(form.form).dump()});
    const std::string pid = machine.winsim({"proc", "start", game, "--fps", "500"});

    const auto started = std::chrono::steady_clock::now();
    const test::ProgramRun run = run_presentmon(capture_args, [&](auto& steps) {
        after(1000, [&] { machine.winsim({"proc", "stop", game}); }, steps);
    });
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_LT(seconds, 2.5) << "PresentMon outlived the game";

    const std::vector<std::string> lines = crlf_lines(run.out);
    ASSERT_GT(lines.size(), 1u);
    EXPECT_EQ(lines[0], form.header);
    // 500 frames a second for about a second, slow frames included.
    EXPECT_GT(lines.size(), 300u);
    EXPECT_LT(lines.size(), 700u);

    const std::size_t width = fields(form.header).size();
    const std::size_t frame = column(form.header, form.frame_column);
    const std::size_t dropped = column(form.header, "Dropped");
    std::size_t dropped_rows = 0;
    std::size_t slow_rows = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> row = fields(lines[i]);
        ASSERT_EQ(row.size(), width) << lines[i];
        EXPECT_EQ(row[0], game);
        EXPECT_EQ(row[1] + "\n", pid);
        if (i == 1) {
            EXPECT_EQ(row[frame], "NA") << "the first frame has no previous present";
            continue;
        }
        const double ms = std::stod(row[frame]);
        EXPECT_GT(ms, 1.8);
        EXPECT_LT(ms, 7.3);
        if (ms > 4.0) ++slow_rows;
        if (dropped < width && row[dropped] == "1") ++dropped_rows;
    }
    EXPECT_GT(slow_rows, 0u);
    if (dropped < width) {
        EXPECT_GT(dropped_rows, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    BothForms, PresentMonForms,
    testing::Values(FormCase{"1.x", header_1x, "msBetweenPresents"},
                    FormCase{"2.x", header_2x, "MsBetweenPresents"}),
    [](const testing::TestParamInfo<FormCase>& info) {
        return std::string(info.param.form[0] == '1' ? "form_1x" : "form_2x");
    });

TEST(PresentMon, WritesNothingBeforeTheFirstFrame) {
    const TestMachine machine;
    machine.winsim({"proc", "start", game, "--fps", "0"});
    const test::ProgramRun run = run_presentmon(capture_args, [&](auto& steps) {
        after(500, [&] { machine.winsim({"proc", "stop", game}); }, steps);
    });
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, "");
}

TEST(PresentMon, WaitsForTheGameAndWithoutTerminateFollowsTheNextOne) {
    const TestMachine machine;
    const sim::Machine sim = machine.machine();
    const std::vector<std::string> args = {"/PROCESS_NAME", "fivem_b3095_gtaprocess.exe", "--Output_Stdout"};
    const test::ProgramRun run = run_presentmon(args, [&](auto& steps) {
        // One thread, so the steps keep their order however slow each one is.
        after(300, [&] {
            const auto pause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
            machine.winsim({"proc", "start", game, "--fps", "100"});
            pause(600);
            machine.winsim({"proc", "stop", game});
            pause(400);
            machine.winsim({"proc", "start", game, "--fps", "100"});
            pause(1500);
            const json session = sim.load("presentmon_session.json");
            ::kill(static_cast<pid_t>(session.value("pid", 0L)), SIGTERM);
        }, steps);
    });
    EXPECT_EQ(run.exit_code, -SIGTERM);
    const std::vector<std::string> lines = crlf_lines(run.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(std::count(lines.begin(), lines.end(), header_1x), 1);
    EXPECT_EQ(lines[0], header_1x);
    std::set<std::string> pids;
    for (std::size_t i = 1; i < lines.size(); ++i) pids.insert(fields(lines[i])[1]);
    EXPECT_EQ(pids, (std::set<std::string>{"4242", "4246"}));
}

TEST(PresentMon, AnExistingSessionIsStoppedOnlyWhenAsked) {
    const TestMachine machine;
    machine.winsim({"proc", "start", game, "--fps", "0"});
    test::ProgramRun first;
    std::thread first_run([&] { first = test::run_program(presentmon(), capture_args); });
    ASSERT_TRUE(test::eventually([&] {
        const json session = machine.machine().load("presentmon_session.json");
        return session.is_object() && session.contains("pid");
    }));

    const std::vector<std::string> without = {"-process_name", game, "-output_stdout"};
    const test::ProgramRun refused = test::run_program(presentmon(), without);
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.err.find("-stop_existing_session"), std::string::npos) << refused.err;

    const test::ProgramRun second = run_presentmon(capture_args, [&](auto& steps) {
        after(400, [&] { machine.winsim({"proc", "stop", game}); }, steps);
    });
    first_run.join();
    EXPECT_EQ(first.exit_code, -SIGTERM);
    EXPECT_EQ(second.exit_code, 0) << second.err;
}

TEST(PresentMon, RefusesCommandLinesItDoesNotKnow) {
    const TestMachine machine;
    const std::vector<std::vector<std::string>> lines = {
        {},
        {"-process_name"},
        {"-process_name", game},
        {"-output_stdout"},
        {"-process_name", game, "-output_stdout", "-bogus"},
        {"-process_name", game, "-output_stdout", "stray"},
    };
    for (const auto& args : lines) {
        const test::ProgramRun run = test::run_program(presentmon(), args);
        EXPECT_EQ(run.exit_code, 1) << testing::PrintToString(args);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("error: "), std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace norvik::monitor
