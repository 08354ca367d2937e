// norvik-invoke as a program: commands as arguments, and paced on stdin.
#include "../support/invoke_session.hpp"
#include "../support/test_machine.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace norvik {
namespace {

using Lines = std::vector<std::string>;

// Formats an error line as the program prints it: err, a space, then the message as a JSON string
// with its escapes.
std::string err_line(const std::string& text) { return "err " + nlohmann::json(text).dump(); }

// The same refusal text the dispatcher gives when a command with arguments receives a bytes
// payload; key is the first key that command reads.
std::string bytes_refusal(const std::string& command, const std::string& key) {
    return "invalid args `" + key + "` for command `" + command + "`: command " + command +
           " expected a value for key " + key + " but the IPC call used a bytes payload";
}

// The lines of a program's output; every line must end in a line feed.
Lines split_output(const std::string& out) {
    // Splitting by hand keeps empty lines and flags a last line without its line feed as a
    // failure, stopping there.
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
    // The state is captured first, so the end of the test can show that refused commands changed
    // nothing.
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
    // Refused commands still leave exit code 0; errors are reported line by line, not through the
    // exit code.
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
    // Ten names give ten lines: the eight in expected, plus the bytes refusal and the lone last
    // name checked below.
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

using Json = nlohmann::ordered_json;  // keys in the answer's order

// Keys in the order the answer wrote them, since Json is ordered_json. Comparing against a vector
// checks both the key set and its order.
std::vector<std::string> keys_of(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
}

// Returns false for anything that is not an array, so an answer of the wrong kind fails the check.
bool all_of(const Json& array, const std::function<bool(const Json&)>& check) {
    return array.is_array() && std::all_of(array.begin(), array.end(), check);
}

// Returns the first tweak entry of a setup_scan answer with the given id, or nullptr when no entry
// has it.
const Json* tweak(const Json& scan, const std::string& id) {
    for (const Json& t : scan.at("tweaks")) {
        if (t.at("id") == id) return &t;
    }
    return nullptr;
}

// Each command with an answer only its own handler gives on the demo machine
// with FiveM running; a command whose answer is null is told by what the
// next read shows. Two handlers swapped in the table fail here.
TEST(NorvikInvoke, EveryCommandOfTheTableReachesItsHandler) {
    // answer judges one step's parsed answer. A missing field or one of another type throws, and
    // the loop below catches that as a failure.
    struct Step {
        const char* name;
        const char* args;
        std::function<bool(const Json&)> answer;
    };
    const auto is_null = [](const Json& a) { return a.is_null(); };
    const auto status_keys = std::vector<std::string>{"active", "applied", "fivem_running",
                                                      "auto_boost", "session_secs", "windows",
                                                      "startup_notices"};
    // Matches a ramdisk_status answer by its five keys in order and its active flag; the letter is
    // checked only while active.
    const auto ramdisk = [](bool active) {
        return [active](const Json& a) {
            return keys_of(a) == std::vector<std::string>{"active", "imdisk", "letter", "recommend_mb", "windows"} &&
                   a.at("active") == active && (!active || a.at("letter") == "R");
        };
    };
    const auto stats = [](bool running) {
        return [running](const Json& a) {
            return keys_of(a) == std::vector<std::string>{"running", "proc", "fps", "low1", "series"} &&
                   a.at("running") == running;
        };
    };
    // A preset changes settings.xml and convars, the budget convars alone.
    const auto report = [](bool settings_too) {
        // Counts changed entries that start with settings: . A preset must have some and the
        // budget step none, and both must change something.
        return [settings_too](const Json& a) {
            const Json& changed = a.at("changed");
            const auto settings = std::count_if(changed.begin(), changed.end(), [](const Json& c) {
                return c.get<std::string>().starts_with("settings: ");
            });
            return keys_of(a) == std::vector<std::string>{"changed", "backed_up"} && !changed.empty() &&
                   (settings > 0) == settings_too;
        };
    };
    // The steps run in one process in this order and depend on each other. boost_status reads
    // active after boost_on, then inactive with auto_boost on after boost_off and set_auto_boost.
    // set_tweak's change shows in the next setup_scan, and each ramdisk and monitor change shows
    // in the status read after it.
    const std::vector<Step> steps = {
        {"boost_status", "{}", [&](const Json& a) { return keys_of(a) == status_keys && a.at("active") == false; }},
        {"boost_on", "{}",
         [](const Json& a) {
             // boost_on answers a list of applied steps, the first being the power plan, each with
             // id, label, ok and detail in that order.
             return !a.empty() && a.front().at("id") == "power_plan" &&
                    all_of(a, [](const Json& s) {
                        return keys_of(s) == std::vector<std::string>{"id", "label", "ok", "detail"};
                    });
         }},
        {"boost_status", "{}", [](const Json& a) { return a.at("active") == true; }},
        {"boost_off", "{}", [](const Json& a) { return all_of(a, [](const Json& w) { return w.is_string(); }); }},
        {"set_auto_boost", R"({"on":true})", is_null},
        {"boost_status", "{}", [](const Json& a) { return a.at("active") == false && a.at("auto_boost") == true; }},
        {"setup_scan", "{}",
         [](const Json& a) {
             return keys_of(a) == std::vector<std::string>{"fivem_found", "app_dir",  "settings_kind", "caches",
                                                           "tweaks",      "last_preset", "vram_mb",     "windows"} &&
                    a.at("fivem_found") == true && tweak(a, "game_mode")->at("on") == true;
         }},
        {"set_tweak", R"({"id":"game_mode","on":false})", is_null},
        {"setup_scan", "{}", [](const Json& a) { return tweak(a, "game_mode")->at("on") == false; }},
        {"clean_cache", R"({"ids":[]})",
         [](const Json& a) {
             // An empty id list frees nothing and lists nothing, with freed_bytes written as the
             // integer 0.
             return a == Json{{"freed_bytes", 0}, {"cleaned", Json::array()}, {"not_removed", Json::array()}};
         }},
        {"apply_preset", R"({"id":"balanced"})", report(true)},
        {"apply_auto_budget", "{}", report(false)},
        {"restore_setup_backups", "{}",
         [](const Json& a) {
             // Restoring reports exactly two paths, the one ending in fivem.cfg first and
             // gta5_settings.xml second.
             return a.size() == 2 && a[0].get<std::string>().ends_with("fivem.cfg") &&
                    a[1].get<std::string>().ends_with("gta5_settings.xml");
         }},
        {"ramdisk_status", "{}", ramdisk(false)},
        {"ramdisk_enable", "{}", is_null},
        {"ramdisk_status", "{}", ramdisk(true)},
        {"ramdisk_disable", "{}", is_null},
        {"ramdisk_status", "{}", ramdisk(false)},
        {"monitor_start", "{}", [](const Json& a) { return a == "FiveM_GTAProcess.exe"; }},
        {"monitor_stats", "{}", stats(true)},
        {"monitor_reset", "{}", is_null},
        {"monitor_stats", "{}", stats(true)},
        {"monitor_stop", "{}", is_null},
        {"monitor_stats", "{}", stats(false)},
    };
    test::TestMachine machine;
    // The game process is started on the simulated machine before the run, so monitor_start can
    // find it, and is stopped once the program has answered.
    machine.winsim({"proc", "start", "FiveM_GTAProcess.exe", "--fps", "60"});
    std::vector<std::string> args;
    // All steps go as name and JSON pairs to a single program run, so the state each step leaves
    // carries over to the next.
    for (const Step& step : steps) args.insert(args.end(), {step.name, step.args});
    const Lines lines = machine.invoke(args);
    machine.winsim({"proc", "stop", "FiveM_GTAProcess.exe"});
    ASSERT_EQ(lines.size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const std::string& line = lines[i];
        ASSERT_TRUE(line.starts_with("ok ")) << steps[i].name << ": " << line;
        // Parsing without exceptions yields a discarded value on bad JSON. The step's check then
        // rejects it or throws, and the throw is caught below.
        const Json answer = Json::parse(line.substr(3), nullptr, false);
        bool fits = false;
        try {
            fits = steps[i].answer(answer);
        } catch (const Json::exception&) {  // a field missing or of another type
        }
        EXPECT_TRUE(fits) << "step " << i << " " << steps[i].name << ": " << line;
    }
}

TEST(NorvikInvoke, AnswersStdinLinesOneAtATimeBeforeReadingTheNext) {
    test::TestMachine machine;
    // Runs once as plain norvik-invoke and once with --setup-hook; both must read commands from
    // standard input the same way.
    for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"--setup-hook"}}) {
        test::InvokeSession session(machine, args);
        // Each answer arrives while standard input is still open.
        ASSERT_TRUE(session.send("nope {}\n"));
        EXPECT_EQ(session.read_line(), err_line("Command nope not found"));
        // The carriage return before the line feed is dropped before the JSON is parsed.
        ASSERT_TRUE(session.send("set_auto_boost {\"on\":\"true\"}\r\n"));
        EXPECT_EQ(session.read_line(),
                  err_line("invalid args `on` for command `set_auto_boost`: invalid type: string \"true\", expected a boolean"));
        // Empty and blank lines produce no answer, and a name alone stands for {}, so these three
        // lines give one answer.
        ASSERT_TRUE(session.send("\n   \nset_auto_boost\n"));
        EXPECT_EQ(session.read_line(),
                  err_line("invalid args `on` for command `set_auto_boost`: command set_auto_boost missing required key on"));
        ASSERT_TRUE(session.send("clean_cache {\"ids\": [\"logs\", 5]}\n"));
        EXPECT_EQ(session.read_line(),
                  err_line("invalid args `ids` for command `clean_cache`: invalid type: integer `5`, expected a string"));
        // Text after the name that is not JSON is taken as a bytes payload.
        ASSERT_TRUE(session.send("apply_preset {not json}\n"));
        EXPECT_EQ(session.read_line(), err_line(bytes_refusal("apply_preset", "id")));
        ASSERT_TRUE(session.send("Boost_On {}"));  // the last line may lack its line feed
        session.close_input();
        EXPECT_EQ(session.read_line(), err_line("Command Boost_On not found"));
        // After the last answer the output ends and the program exits with 0.
        EXPECT_EQ(session.read_line(), std::nullopt);
        EXPECT_EQ(session.finish(), 0);
    }
}

}  // namespace
}  // namespace norvik
