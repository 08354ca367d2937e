// norvik-invoke as a program: commands as arguments, and paced on stdin.
#include "../support/invoke_session.hpp"
#include "../support/test_machine.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace norvik {
namespace {

using Lines = std::vector<std::string>;

std::string err_line(const std::string& text) { return "err " + nlohmann::json(text).dump(); }

std::string bytes_refusal(const std::string& command, const std::string& key) {
    return "invalid args `" + key + "` for command `" + command + "`: command " + command +
           " expected a value for key " + key + " but the IPC call used a bytes payload";
}

// The lines of a program's output; every line must end in a line feed.
Lines split_output(const std::string& out) {
    Lines lines;
    std::size_t start = 0;
    while (start < out.size()) {
        const std::size_t nl = out.find('\n', start);
        if (nl == std::string::npos) {
            ADD_FAILURE() << "unterminated last line: " << out.substr(start);
            break;
        }
        lines.push_back(out.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

TEST(NorvikInvoke, AnswersEachArgumentPairOnItsOwnLine) {
    test::TestMachine machine;
    const std::string state_before = machine.winsim({"state"});
    const test::ProgramRun run = machine.invoke_run({
        "nope", "{}",
        "BOOST_ON", "{}",
        "", "{}",
        "set_auto_boost", "{\"on\":null}",
        "set_tweak", "{\"id\":\"game_mode\",\"on\":\"true\"}",
        "clean_cache", "{\"ids\":\"logs\"}",
        "apply_preset", "{\"id\":5}",
        "set_auto_boost", "",
        "set_auto_boost", "{\"on\":",
        "boost_off_now",
    });
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const Lines expected = {
        err_line("Command nope not found"),
        err_line("Command BOOST_ON not found"),
        err_line("Command  not found"),
        err_line("invalid args `on` for command `set_auto_boost`: invalid type: null, expected a boolean"),
        err_line("invalid args `on` for command `set_tweak`: invalid type: string \"true\", expected a boolean"),
        err_line("invalid args `ids` for command `clean_cache`: invalid type: string \"logs\", expected a sequence"),
        err_line("invalid args `id` for command `apply_preset`: invalid type: integer `5`, expected a string"),
        // An empty JSON argument stands for {}.
        err_line("invalid args `on` for command `set_auto_boost`: command set_auto_boost missing required key on"),
    };
    const Lines lines = split_output(run.out);
    ASSERT_EQ(lines.size(), expected.size() + 2) << run.out;
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]);
    // Text that is not JSON is a bytes payload, refused for that command alone.
    EXPECT_EQ(lines[8], err_line(bytes_refusal("set_auto_boost", "on")));
    // A last name without JSON stands for {}.
    EXPECT_EQ(lines[9], err_line("Command boost_off_now not found"));

    // Refused requests do no work: no tool ran, no setting or machine state changed.
    EXPECT_EQ(machine.tool_log(), std::vector<nlohmann::json>{});
    EXPECT_EQ(machine.winsim({"state"}), state_before);
    EXPECT_FALSE(std::filesystem::exists(machine.data_dir() / "session.json"));
}

TEST(NorvikInvoke, EveryCommandOfTheTableReachesItsHandler) {
    test::TestMachine machine;
    const Lines lines = machine.invoke({
        "boost_status", "{}",          "boost_on", "{}",         "boost_off", "{}",
        "set_auto_boost", "{\"on\":false}", "setup_scan", "{}", "set_tweak",
        "{\"id\":\"game_mode\",\"on\":true}", "clean_cache", "{\"ids\":[]}", "apply_preset",
        "{\"id\":\"balanced\"}", "apply_auto_budget", "{}", "restore_setup_backups", "{}",
        "ramdisk_status", "{}", "ramdisk_enable", "{}", "ramdisk_disable", "{}",
        "monitor_start", "{}", "monitor_stats", "{}", "monitor_reset", "{}", "monitor_stop", "{}",
    });
    ASSERT_EQ(lines.size(), 17u);
    for (const std::string& line : lines) {
        EXPECT_TRUE(line.starts_with("ok ") || line.starts_with("err \"")) << line;
        EXPECT_EQ(line.find("not found\""), std::string::npos) << line;
        EXPECT_EQ(line.find("invalid args"), std::string::npos) << line;
    }
}

TEST(NorvikInvoke, AnswersStdinLinesOneAtATimeBeforeReadingTheNext) {
    test::TestMachine machine;
    for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"--setup-hook"}}) {
        test::InvokeSession session(machine, args);
        // Each answer arrives while standard input is still open.
        ASSERT_TRUE(session.send("nope {}\n"));
        EXPECT_EQ(session.read_line(), err_line("Command nope not found"));
        ASSERT_TRUE(session.send("set_auto_boost {\"on\":\"true\"}\r\n"));
        EXPECT_EQ(session.read_line(),
                  err_line("invalid args `on` for command `set_auto_boost`: invalid type: string \"true\", expected a boolean"));
        ASSERT_TRUE(session.send("\n   \nset_auto_boost\n"));
        EXPECT_EQ(session.read_line(),
                  err_line("invalid args `on` for command `set_auto_boost`: command set_auto_boost missing required key on"));
        ASSERT_TRUE(session.send("clean_cache {\"ids\": [\"logs\", 5]}\n"));
        EXPECT_EQ(session.read_line(),
                  err_line("invalid args `ids` for command `clean_cache`: invalid type: integer `5`, expected a string"));
        ASSERT_TRUE(session.send("apply_preset {not json}\n"));
        EXPECT_EQ(session.read_line(), err_line(bytes_refusal("apply_preset", "id")));
        ASSERT_TRUE(session.send("Boost_On {}"));  // the last line may lack its line feed
        session.close_input();
        EXPECT_EQ(session.read_line(), err_line("Command Boost_On not found"));
        EXPECT_EQ(session.read_line(), std::nullopt);
        EXPECT_EQ(session.finish(), 0);
    }
}

}  // namespace
}  // namespace norvik
