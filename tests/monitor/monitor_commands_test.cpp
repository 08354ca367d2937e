// The four monitor commands through norvik-invoke on a simulated machine with
// the simulated PresentMon, and the start checks in their order.
#include "../support/eventually.hpp"
#include "../support/invoke_session.hpp"
#include "../support/test_machine.hpp"
#include "monitor/capture_start.hpp"
#include "monitor/monitor_commands.hpp"
#include "platform/platform.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace norvik::monitor {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::eventually;
using test::InvokeSession;
using test::TestMachine;

constexpr const char* game = "FiveM_b3095_GTAProcess.exe";
// The stats answer when no capture runs, expected whenever a capture has ended or never started.
constexpr const char* not_running = R"(ok {"running":false,"proc":null,"fps":0.0,"low1":0.0,"series":[]})";
// The start refusal when no game runs; FailureTexts shows it comes before any check of the
// install.
constexpr const char* not_fivem = "err \"FiveM is not running \u2014 start the game first\"";
constexpr const char* missing = R"(err "PresentMon.exe missing from install")";
constexpr const char* already = R"(err "Monitor already running")";

// JSON-encodes a string, quotes and escapes included, as it appears in an answer.
std::string quoted(const std::string& text) { return json(text).dump(); }

// The JSON of an "ok ..." answer line; null for anything else.
json answer_of(const std::string& line) {
    if (!line.starts_with("ok ")) return nullptr;
    // The false keeps parse from throwing; bad text yields a discarded value, which is no object,
    // so callers test is_object.
    return json::parse(line.substr(3), nullptr, false);
}

// The host pid of the machine's running simulated PresentMon, or 0.
long session_pid(const sim::Machine& machine) {
    const json session = machine.load("presentmon_session.json");
    // A missing or non-object session file gives 0, as does an object without pid.
    return session.is_object() ? session.value("pid", 0L) : 0L;
}

bool host_process_gone(long pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    // No stat file means no such process.
    if (!std::getline(stat, line)) return true;
    // The last closing parenthesis ends the command name, which may itself hold parentheses; the
    // state letter follows one blank later.
    const std::size_t paren = line.rfind(')');
    // A zombie has exited and only waits to be reaped, so it counts as gone.
    return paren != std::string::npos && line.size() > paren + 2 && line[paren + 2] == 'Z';
}

void set_fps(const TestMachine& machine, const std::string& image, double fps) {
    // Sets the fps of every process with that image in the simulated process list.
    machine.machine().update("processes.json", [&](json& state) {
        for (json& process : state["processes"]) {
            if (process["image"] == image) process["fps"] = fps;
        }
    });
}

// ---- a capture from start to end --------------------------------------------

class CaptureThroughInvoke : public testing::TestWithParam<const char*> {};

TEST_P(CaptureThroughInvoke, StartStatsGameEndsAndStartAgain) {
    const TestMachine machine;
    // The parameter picks which CSV form the simulated PresentMon writes.
    machine.winsim({"set", "presentmon.csv_format", quoted(GetParam())});
    // The launcher runs too, and only the game process must be captured.
    machine.winsim({"proc", "start", "FiveM.exe"});
    machine.winsim({"proc", "start", game, "--fps", "100"});
    InvokeSession invoke(machine);

    EXPECT_EQ(invoke.ask("monitor_stats {}"), not_running);
    ASSERT_EQ(invoke.ask("monitor_start {}"), "ok " + quoted(game));

    json stats;
    EXPECT_TRUE(eventually([&] {
        stats = answer_of(invoke.ask("monitor_stats {}"));
        // At least 100 samples must arrive before the figures are checked, enough for fps to
        // settle near the game's 100.
        return stats.is_object() && stats["series"].size() >= 100;
    })) << stats.dump();
    EXPECT_EQ(stats["running"], true);
    EXPECT_EQ(stats["proc"], game);
    EXPECT_NEAR(stats["fps"].get<double>(), 100.0, 8.0);
    EXPECT_GT(stats["low1"].get<double>(), 0.0);
    EXPECT_LE(stats["low1"].get<double>(), stats["fps"].get<double>());
    EXPECT_EQ(invoke.ask("monitor_start {}"), already);

    machine.winsim({"proc", "stop", game});
    // Stopping the game ends PresentMon, and a later stats call reports the capture as ended.
    EXPECT_TRUE(eventually([&] { return invoke.ask("monitor_stats {}") == not_running; }));

    machine.winsim({"proc", "start", game, "--fps", "100"});
    EXPECT_EQ(invoke.ask("monitor_start {}"), "ok " + quoted(game));
    EXPECT_EQ(invoke.ask("monitor_stop {}"), "ok null");
    EXPECT_EQ(invoke.ask("monitor_stats {}"), not_running);
}

INSTANTIATE_TEST_SUITE_P(BothCsvForms, CaptureThroughInvoke, testing::Values("1.x", "2.x"));

// ---- the start checks ---------------------------------------------------------

enum class Install { shipped, no_presentmon, folder_in_its_place, not_a_program };

// norvik-invoke with the PresentMon of `install` in its resource folder.
fs::path install_invoke(const fs::path& dir, Install install) {
    if (install == Install::shipped) return test::invoke_path();
    const fs::path program = dir / "norvik-invoke";
    // A copy in dir looks for its PresentMon under dir/binaries, which each install kind then
    // arranges.
    fs::copy_file(test::invoke_path(), program);
    const fs::path presentmon = dir / "binaries" / "PresentMon.exe";
    // A directory at that path counts as missing, the same as no file.
    if (install == Install::folder_in_its_place) fs::create_directories(presentmon);
    if (install == Install::not_a_program) {
        fs::create_directories(presentmon.parent_path());
        // The file exists but has no execute permission, so the failure comes from starting it.
        test::write_file(presentmon, "MZ");
        fs::permissions(presentmon, fs::perms::owner_read | fs::perms::owner_write);
    }
    return program;
}

TEST(MonitorStart, FailureTextsInTheOrderOfTheChecks) {
    struct Case {
        const char* name;
        std::vector<std::string> images;
        Install install;
        std::string answer;
    };
    const std::string start_failed =
        "err " + quoted("PresentMon start failed: " + platform::os_error(5).text);
    const Case cases[] = {
        {"nothing runs", {}, Install::shipped, not_fivem},
        {"only the launcher runs", {"FiveM.exe"}, Install::shipped, not_fivem},
        {"the game's name in another case", {"FiveM_b3095_gtaprocess.exe"}, Install::shipped, not_fivem},
        {"only the launcher, and no PresentMon either", {"FiveM.exe"}, Install::no_presentmon, not_fivem},
        {"PresentMon missing", {"FiveM.exe", game}, Install::no_presentmon, missing},
        {"a folder in PresentMon's place", {game}, Install::folder_in_its_place, missing},
        {"PresentMon cannot be started", {game}, Install::not_a_program, start_failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TestMachine machine;
        // fps 0: the processes exist but present no frames.
        for (const std::string& image : c.images) machine.winsim({"proc", "start", image, "--fps", "0"});
        const test::TempDir dir;
        const fs::path program = install_invoke(dir.path(), c.install);

        const test::ProgramRun run =
            test::run_program(program, {"monitor_start", "{}", "monitor_stats", "{}"});
        EXPECT_EQ(run.out, c.answer + "\n" + not_running + "\n");
        // A pid of 0 means the failing start never brought up a PresentMon.
        EXPECT_EQ(session_pid(machine.machine()), 0) << "a PresentMon was started";
    }
}

TEST(MonitorStart, AlreadyRunningComesFirstUntilStatsNoticesTheEnd) {
    const TestMachine machine;
    machine.winsim({"proc", "start", game, "--fps", "50"});
    InvokeSession invoke(machine);
    ASSERT_EQ(invoke.ask("monitor_start {}"), "ok " + quoted(game));
    EXPECT_EQ(invoke.ask("monitor_start {}"), already);

    long pid = 0;
    ASSERT_TRUE(eventually([&] { return (pid = session_pid(machine.machine())) > 0; }));
    machine.winsim({"proc", "stop", game});
    // Waits until PresentMon has really exited.
    ASSERT_TRUE(eventually([&] { return host_process_gone(pid); }));
    // PresentMon has ended and the game is gone, but no stats call saw it yet.
    EXPECT_EQ(invoke.ask("monitor_start {}"), already);
    // This stats call sees the ended capture and clears it.
    EXPECT_EQ(invoke.ask("monitor_stats {}"), not_running);
    // Start now gets through to the game check, which fails because the game is gone.
    EXPECT_EQ(invoke.ask("monitor_start {}"), not_fivem);
}

TEST(MonitorStart, TheFirstListedGameProcessIsCaptured) {
    const TestMachine machine;
    machine.winsim({"proc", "start", "FiveM.exe", "--fps", "0"});
    machine.winsim({"proc", "start", "FiveM_b2944_GTAProcess.exe", "--fps", "0"});
    // Of two game images, the one started first is answered, and the launcher is passed over.
    machine.winsim({"proc", "start", game, "--fps", "0"});
    EXPECT_EQ(machine.invoke({"monitor_start", "{}", "monitor_stop", "{}"}),
              (std::vector<std::string>{R"(ok "FiveM_b2944_GTAProcess.exe")", "ok null"}));
}

TEST(MonitorStopAndReset, WithoutCaptureAnswerNullAndChangeNothing) {
    const TestMachine machine;
    EXPECT_EQ(machine.invoke({"monitor_stop", "{}", "monitor_reset", "{}", "monitor_stats", "{}"}),
              (std::vector<std::string>{"ok null", "ok null", not_running}));
}

TEST(MonitorReset, EmptiesTheBufferOfARunningCapture) {
    const TestMachine machine;
    machine.winsim({"proc", "start", game, "--fps", "200"});
    InvokeSession invoke(machine);
    ASSERT_EQ(invoke.ask("monitor_start {}"), "ok " + quoted(game));
    ASSERT_TRUE(eventually([&] {
        const json stats = answer_of(invoke.ask("monitor_stats {}"));
        return stats.is_object() && !stats["series"].empty();
    }));
    // The game stops presenting frames. Once PresentMon has noticed (within
    // its poll) and its last rows are read, a reset leaves nothing behind;
    // the series keeps old frames however old, so only the reset empties it.
    set_fps(machine, game, 0);
    // The answer expected right after a reset: still running on the game, with zeros and an empty
    // series.
    const std::string empty = std::string(R"(ok {"running":true,"proc":")") + game +
                              R"(","fps":0.0,"low1":0.0,"series":[]})";
    std::string seen;
    EXPECT_TRUE(eventually([&] {
        // Reset and stats alternate until a stats call right after a reset finds nothing new; 60
        // seconds leaves time for PresentMon's last rows.
        if (invoke.ask("monitor_reset {}") != "ok null") return false;
        seen = invoke.ask("monitor_stats {}");
        return seen == empty;
    }, std::chrono::seconds(60)))
        << seen;
    EXPECT_EQ(invoke.ask("monitor_stop {}"), "ok null");
}

// ---- in-process: the resource folder and the reader thread -------------------

std::expected<fs::path, std::string> shipped_resources() {
    // The resource folder is winsim's own folder, whose binaries subfolder holds the simulated
    // PresentMon.
    return test::winsim_path().parent_path();
}

TEST(MonitorStart, TheShellsResourceFolderErrorTextComesUnchangedAfterTheGameCheck) {
    const TestMachine machine;
    const ResourceDirLookup unknown = []() -> std::expected<fs::path, std::string> {
        return std::unexpected("resource folder unknown: no executable path");
    };
    // Without a game the lookup's error is never reached.
    EXPECT_EQ(monitor_start(unknown), command_failed("FiveM is not running \u2014 start the game first"));
    machine.winsim({"proc", "start", game, "--fps", "0"});
    EXPECT_EQ(monitor_start(unknown), command_failed("resource folder unknown: no executable path"));
    // substr(3) drops the "ok " so the bare JSON can be compared.
    EXPECT_EQ(monitor_stats()->dump(), std::string(not_running).substr(3));
}

TEST(MonitorStart, AReaderThreadThatCannotStartEndsPresentMonAndRecordsNothing) {
    const TestMachine machine;
    machine.winsim({"proc", "start", game, "--fps", "0"});
    const ReaderStarter failing = [](platform::OutputStream, std::shared_ptr<FrameTimeBuffer>)
        -> std::expected<void, std::string> {
        // PresentMon comes up first, so that the test can see it end.
        const auto machine = sim::Machine::from_env();
        // Waits until PresentMon holds its session; the result is ignored, so the failure follows
        // either way.
        eventually([&] { return machine && session_pid(*machine) > 0; });
        return std::unexpected("no more threads (os error 11)");
    };
    EXPECT_EQ(start_capture(shipped_resources, failing),
              command_failed("PresentMon reader failed to start: no more threads (os error 11)"));
    const long pid = session_pid(machine.machine());
    ASSERT_GT(pid, 0);
    // The failed start must end the PresentMon it had already started.
    EXPECT_TRUE(eventually([&] { return host_process_gone(pid); }));
    EXPECT_EQ(monitor_stats()->dump(), std::string(not_running).substr(3));

    // A real reader thread then starts normally, so the failure left no capture behind.
    EXPECT_EQ(start_capture(shipped_resources, start_reader_thread), Json(game));
    EXPECT_EQ(monitor_stop(), Json(nullptr));
}

}  // namespace
}  // namespace norvik::monitor
