// The simulated PresentMon as the capture runs it: its CSV on standard output.
#include "../support/eventually.hpp"
#include "presentmon_headers.hpp"

#include "../support/test_machine.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <thread>

extern char** environ;

namespace norvik::monitor {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::TestMachine;

constexpr const char* game = "FiveM_b3095_GTAProcess.exe";
// Follow one game by name, write CSV to standard output, take over a running session, and end when
// the game ends.
const std::vector<std::string> capture_args = {"-process_name", game, "-output_stdout",
                                               "-stop_existing_session", "-terminate_on_proc_exit"};

// The simulated PresentMon lives in binaries beside winsim.
fs::path presentmon() { return test::winsim_path().parent_path() / "binaries" / "PresentMon.exe"; }

// PresentMon started with its output in a file, so that a test can wait
// for what it has written.
class PresentMonRun {
public:
    // Standard input is /dev/null; output and errors go to files in folder, truncated on each run.
    PresentMonRun(const fs::path& folder, const std::vector<std::string>& args)
        : out_(folder / "presentmon.out"), err_(folder / "presentmon.err") {
        std::vector<std::string> texts{presentmon().string()};
        texts.insert(texts.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // argv points into texts, which must stay alive until the spawn call returns.
        for (std::string& text : texts) argv.push_back(text.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // A failed spawn leaves pid_ at -1, so the destructor signals nothing.
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    PresentMonRun(const PresentMonRun&) = delete;
    PresentMonRun& operator=(const PresentMonRun&) = delete;
    // Kills and reaps a run still owned, so no test leaves a PresentMon behind.
    ~PresentMonRun() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    pid_t pid() const { return pid_; }
    std::string out() const { return test::read_file(out_); }
    std::string err() const { return test::read_file(err_); }
    bool wrote(const std::string& text) const { return out().find(text) != std::string::npos; }

    // The exit code (-signal when killed), waiting up to a minute; absent
    // when it is still running then.
    std::optional<int> exit_code() {
        int status = 0;
        // WNOHANG lets eventually poll every 50 ms instead of blocking past the minute.
        const bool ended = test::eventually([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; },
                                            std::chrono::seconds(60));
        if (!ended) return std::nullopt;
        // The child is reaped, so the destructor must not signal its pid again.
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }

private:
    fs::path out_;
    fs::path err_;
    pid_t pid_ = -1;
};

// PresentMon has recorded itself as the machine's session: it is polling.
bool holds_session(const TestMachine& machine, pid_t pid) {
    const json session = machine.machine().load("presentmon_session.json");
    // The pid must be this run's, not an earlier session's.
    return session.is_object() && session.value("pid", 0L) == pid;
}

std::size_t line_count(const std::string& text) {
    // Counts line feeds, so a partly written last line is not counted.
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The lines of a CRLF text; fails when a line ends otherwise.
std::vector<std::string> crlf_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            // Text after the last CRLF fails the test and is dropped.
            ADD_FAILURE() << "a line without CRLF: " << text.substr(start);
            break;
        }
        lines.push_back(text.substr(start, end - start));
        // A line feed inside a line means a line end other than CRLF.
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
        // With no comma left, npos minus start still reaches the end; an empty line gives one
        // empty field, a trailing comma a last empty one.
        out.push_back(line.substr(start, comma - start));
        if (comma == std::string::npos) return out;
        start = comma + 1;
    }
}

std::size_t column(const char* header, const std::string& name) {
    const std::vector<std::string> names = fields(header);
    // A name not in the header gives the field count, one past the end, which the test reads as no
    // such column.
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
    // winsim answers with the new process's pid followed by a line feed.
    const std::string pid = machine.winsim({"proc", "start", game, "--fps", "500"});

    const test::TempDir folder;
    PresentMonRun run(folder.path(), capture_args);
    // At 500 fps 300 lines come quickly; the minute covers a slow machine.
    ASSERT_TRUE(test::eventually([&] { return line_count(run.out()) > 300; }, std::chrono::seconds(60)))
        << run.out().size() << " bytes: " << run.err();
    machine.winsim({"proc", "stop", game});
    // With -terminate_on_proc_exit PresentMon exits with 0 once the game stops.
    EXPECT_EQ(run.exit_code(), 0) << "PresentMon ends with the game: " << run.err();

    const std::vector<std::string> lines = crlf_lines(run.out());
    ASSERT_GT(lines.size(), 300u);
    EXPECT_EQ(lines[0], form.header);

    const std::size_t width = fields(form.header).size();
    const std::size_t frame = column(form.header, form.frame_column);
    const std::size_t dropped = column(form.header, "Dropped");
    std::size_t dropped_rows = 0;
    std::size_t slow_rows = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> row = fields(lines[i]);
        ASSERT_EQ(row.size(), width) << lines[i];
        EXPECT_EQ(row[0], game);
        // The pid from winsim ends in a line feed, hence the one added here.
        EXPECT_EQ(row[1] + "\n", pid);
        if (i == 1) {
            EXPECT_EQ(row[frame], "NA") << "the first frame has no previous present";
            continue;
        }
        const double ms = std::stod(row[frame]);
        // At 500 fps a frame takes 2 ms; the window from 1.8 to 7.3 ms allows for spread and
        // slower frames.
        EXPECT_GT(ms, 1.8);
        EXPECT_LT(ms, 7.3);
        // Frames above 4 ms are counted, so the test demands that the simulated frame time varies.
        if (ms > 4.0) ++slow_rows;
        // Only the 1.x form has a Dropped column; for 2.x column() returns width.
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
        // Test names may hold only letters, digits and underscores, so the dotted form names are
        // spelled out.
        return std::string(info.param.form[0] == '1' ? "form_1x" : "form_2x");
    });

TEST(PresentMon, WritesNothingBeforeTheFirstFrame) {
    const TestMachine machine;
    machine.winsim({"proc", "start", game, "--fps", "0"});
    const test::TempDir folder;
    PresentMonRun run(folder.path(), capture_args);
    // Holding the session shows PresentMon is polling before the game stops.
    ASSERT_TRUE(test::eventually([&] { return holds_session(machine, run.pid()); }, std::chrono::seconds(60)));
    machine.winsim({"proc", "stop", game});
    EXPECT_EQ(run.exit_code(), 0) << run.err();
    // With no frame there is no header either: the header comes only with the first row.
    EXPECT_EQ(run.out(), "");
}

TEST(PresentMon, WaitsForTheGameAndWithoutTerminateFollowsTheNextOne) {
    const TestMachine machine;
    const sim::Machine sim = machine.machine();
    // The option and process name in other spellings and case work the same; without
    // -terminate_on_proc_exit PresentMon outlives the game.
    const std::vector<std::string> args = {"/PROCESS_NAME", "fivem_b3095_gtaprocess.exe", "--Output_Stdout"};
    const test::TempDir folder;
    PresentMonRun run(folder.path(), args);
    ASSERT_TRUE(test::eventually([&] { return holds_session(machine, run.pid()); }, std::chrono::seconds(60)));
    const auto started = [&] {
        const std::string pid = machine.winsim({"proc", "start", game, "--fps", "100"});
        // Wrapping the pid in commas finds it as a whole field, not inside another number.
        return "," + pid.substr(0, pid.find('\n')) + ",";
    };
    const std::string first = started();
    ASSERT_TRUE(test::eventually([&] { return run.wrote(first); }, std::chrono::seconds(60))) << run.err();
    machine.winsim({"proc", "stop", game});
    const std::string second = started();
    ASSERT_TRUE(test::eventually([&] { return run.wrote(second); }, std::chrono::seconds(60))) << run.err();
    ::kill(run.pid(), SIGTERM);
    // Only the signal ends this run.
    EXPECT_EQ(run.exit_code(), -SIGTERM);
    const std::vector<std::string> lines = crlf_lines(run.out());
    ASSERT_FALSE(lines.empty());
    // One header across both games: the second game's rows continue the same table.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), header_1x), 1);
    EXPECT_EQ(lines[0], header_1x);
    std::set<std::string> pids;
    for (std::size_t i = 1; i < lines.size(); ++i) pids.insert(fields(lines[i])[1]);
    // Strips the commas back off.
    const auto pid_of = [](const std::string& field) { return field.substr(1, field.size() - 2); };
    EXPECT_EQ(pids, (std::set<std::string>{pid_of(first), pid_of(second)}));
}

TEST(PresentMon, AnExistingSessionIsStoppedOnlyWhenAsked) {
    const TestMachine machine;
    machine.winsim({"proc", "start", game, "--fps", "0"});
    test::ProgramRun first;
    // run_program blocks until the program exits, so the first session runs on its own thread.
    std::thread first_run([&] { first = test::run_program(presentmon(), capture_args); });
    ASSERT_TRUE(test::eventually([&] {
        const json session = machine.machine().load("presentmon_session.json");
        return session.is_object() && session.contains("pid");
    }));

    const std::vector<std::string> without = {"-process_name", game, "-output_stdout"};
    const test::ProgramRun refused = test::run_program(presentmon(), without);
    // Without -stop_existing_session a second PresentMon refuses, naming that option in its error.
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.err.find("-stop_existing_session"), std::string::npos) << refused.err;

    const test::TempDir folder;
    PresentMonRun second(folder.path(), capture_args);
    // With the option the new run takes over the session.
    ASSERT_TRUE(test::eventually([&] { return holds_session(machine, second.pid()); }, std::chrono::seconds(60)));
    // The join waits for the first run to return before its result is read.
    first_run.join();
    // Taking over ended the first session with SIGTERM.
    EXPECT_EQ(first.exit_code, -SIGTERM) << "the first session was stopped";
    machine.winsim({"proc", "stop", game});
    // The new session still ends with the game as usual.
    EXPECT_EQ(second.exit_code(), 0) << second.err();
}

TEST(PresentMon, RefusesCommandLinesItDoesNotKnow) {
    const TestMachine machine;
    // No options, a name without its value, no output option, no process name, an unknown option,
    // a stray word.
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
        // A refused command line writes no CSV at all.
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("error: "), std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace norvik::monitor
