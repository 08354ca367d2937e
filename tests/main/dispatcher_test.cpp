/*
 * Tests the command table behind invoke_handler. Unknown names get no answer at all. Commands with
 * arguments refuse missing, mistyped or bytes-payload arguments with fixed error texts, and
 * commands without arguments ignore whatever they are given. page_answer is checked for how it
 * turns a value, or a command_failed error, into the compact JSON text and ok flag of a
 * PageAnswer. Error texts are compared in full, so any change to their wording fails here.
 */
#include "main/dispatcher.hpp"

#include "../support/test_machine.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace norvik {
namespace {

using nlohmann::json;

// Builds a request whose third member is left default-constructed; args is either parsed JSON or a
// raw bytes payload.
PageRequest request(std::string name, std::variant<json, std::vector<std::uint8_t>> args) {
    return {std::move(name), std::move(args), {}};
}

// The error text of an answer, which must be a JSON string.
std::string error_text(const PageAnswer& answer) {
    // Checking ok first makes a successful answer fail the test here. An answer that is not a JSON
    // string yields an empty text, so the caller's comparison fails instead of get throwing.
    EXPECT_FALSE(answer.ok) << answer.json;
    const json parsed = json::parse(answer.json);
    EXPECT_TRUE(parsed.is_string()) << answer.json;
    return parsed.is_string() ? parsed.get<std::string>() : std::string();
}

TEST(Dispatcher, NamesOutsideTheTableAreNotHandled) {
    // Each name misses a table entry by letter case, surrounding spaces, an embedded NUL (kept by
    // the nine-character string) or a letter added to or dropped from a real command name, so
    // lookup must match the exact whole string.
    const std::string names[] = {
        "",
        "boost",
        "boost_of",
        "Boost_on",
        "BOOST_STATUS",
        "Set_Auto_Boost",
        "boost_on ",
        " boost_on",
        std::string("boost_on\0", 9),
        "ramdisk_disabled",
        "apply_auto_budgets",
        "restore_setup_back",
        "set_auto_boost_now",
        "monitor_stats_reset",
        "restore_setup_backup",
        "restore_setup_backupz",
        "restore_setup_backups_",
        "set_tweaks",
        "monitor_statz",
    };
    for (const std::string& name : names) {
        EXPECT_FALSE(invoke_handler(request(name, json::object())).has_value())
            << '"' << name << '"';
    }
    // not_found_text inserts the name verbatim, so an empty name leaves two spaces between the
    // words.
    EXPECT_EQ(not_found_text("Boost_on"), "Command Boost_on not found");
    EXPECT_EQ(not_found_text(""), "Command  not found");
}

struct ArgCase {
    std::string command;
    json args;
    std::string expected;
};

TEST(Dispatcher, RefusesMissingAndMistypedArgumentsWithTheBridgeText) {
    // Every refusal begins with the key and command in backticks. A missing key and a JSON value
    // that is not an object (an array or null) both read as missing required key, and key lookup
    // is case-sensitive, so On does not count as on.
    const ArgCase cases[] = {
        // set_auto_boost {on: boolean}
        {"set_auto_boost", json::object(),
         "invalid args `on` for command `set_auto_boost`: command set_auto_boost missing required key on"},
        {"set_auto_boost", json::array({true}),
         "invalid args `on` for command `set_auto_boost`: command set_auto_boost missing required key on"},
        {"set_auto_boost", nullptr,
         "invalid args `on` for command `set_auto_boost`: command set_auto_boost missing required key on"},
        {"set_auto_boost", {{"On", true}},
         "invalid args `on` for command `set_auto_boost`: command set_auto_boost missing required key on"},
        {"set_auto_boost", {{"on", nullptr}},
         "invalid args `on` for command `set_auto_boost`: invalid type: null, expected a boolean"},
        {"set_auto_boost", {{"on", "true"}},
         "invalid args `on` for command `set_auto_boost`: invalid type: string \"true\", expected a boolean"},
        {"set_auto_boost", {{"on", "say \"hi\"\\\n"}},
         "invalid args `on` for command `set_auto_boost`: invalid type: string \"say \\\"hi\\\"\\\\\\n\", expected a boolean"},
        {"set_auto_boost", {{"on", 1}},
         "invalid args `on` for command `set_auto_boost`: invalid type: integer `1`, expected a boolean"},
        {"set_auto_boost", {{"on", -7}},
         "invalid args `on` for command `set_auto_boost`: invalid type: integer `-7`, expected a boolean"},
        {"set_auto_boost", json::parse(R"({"on":18446744073709551615})"),
         "invalid args `on` for command `set_auto_boost`: invalid type: integer `18446744073709551615`, expected a boolean"},
        {"set_auto_boost", {{"on", 1.5}},
         "invalid args `on` for command `set_auto_boost`: invalid type: floating point `1.5`, expected a boolean"},
        {"set_auto_boost", json::parse(R"({"on":2.0})"),
         "invalid args `on` for command `set_auto_boost`: invalid type: floating point `2.0`, expected a boolean"},
        {"set_auto_boost", json::parse(R"({"on":1e21})"),
         "invalid args `on` for command `set_auto_boost`: invalid type: floating point `1000000000000000000000.0`, expected a boolean"},
        {"set_auto_boost", {{"on", json::object()}},
         "invalid args `on` for command `set_auto_boost`: invalid type: map, expected a boolean"},
        {"set_auto_boost", {{"on", json::array()}},
         "invalid args `on` for command `set_auto_boost`: invalid type: sequence, expected a boolean"},
        // apply_preset {id: string}
        {"apply_preset", {{"id", 5}},
         "invalid args `id` for command `apply_preset`: invalid type: integer `5`, expected a string"},
        {"apply_preset", {{"id", json::array({"quality"})}},
         "invalid args `id` for command `apply_preset`: invalid type: sequence, expected a string"},
        {"apply_preset", {{"id", true}},
         "invalid args `id` for command `apply_preset`: invalid type: boolean `true`, expected a string"},
        {"apply_preset", {{"id", nullptr}},
         "invalid args `id` for command `apply_preset`: invalid type: null, expected a string"},
        // set_tweak {id: string, then on: boolean}
        {"set_tweak", json::object(),
         "invalid args `id` for command `set_tweak`: command set_tweak missing required key id"},
        {"set_tweak", {{"on", true}},
         "invalid args `id` for command `set_tweak`: command set_tweak missing required key id"},
        {"set_tweak", {{"id", 1}, {"on", "true"}},
         "invalid args `id` for command `set_tweak`: invalid type: integer `1`, expected a string"},
        {"set_tweak", {{"id", "game_mode"}},
         "invalid args `on` for command `set_tweak`: command set_tweak missing required key on"},
        {"set_tweak", {{"id", "game_mode"}, {"on", "true"}},
         "invalid args `on` for command `set_tweak`: invalid type: string \"true\", expected a boolean"},
        // clean_cache {ids: array of strings}
        {"clean_cache", {{"ids", "logs"}},
         "invalid args `ids` for command `clean_cache`: invalid type: string \"logs\", expected a sequence"},
        {"clean_cache", {{"ids", json::object()}},
         "invalid args `ids` for command `clean_cache`: invalid type: map, expected a sequence"},
        {"clean_cache", {{"ids", nullptr}},
         "invalid args `ids` for command `clean_cache`: invalid type: null, expected a sequence"},
        {"clean_cache", {{"ids", json::array({"logs", 5})}},
         "invalid args `ids` for command `clean_cache`: invalid type: integer `5`, expected a string"},
        {"clean_cache", {{"ids", json::array({"logs", nullptr, 5})}},
         "invalid args `ids` for command `clean_cache`: invalid type: null, expected a string"},
        {"clean_cache", {{"ids", json::array({json::array({"logs"})})}},
         "invalid args `ids` for command `clean_cache`: invalid type: sequence, expected a string"},
        {"clean_cache", {{"id", json::array({"logs"})}},
         "invalid args `ids` for command `clean_cache`: command clean_cache missing required key ids"},
    };
    // After the prefix, the text names the JSON kind found: null, a string with JSON-style
    // escapes, an integer or floating point in backticks, map or sequence. A whole float keeps .0,
    // and 1e21 is written out in full. set_tweak checks id before on, and clean_cache checks array
    // elements in order, so the first bad element (null before 5) is the one reported.
    for (const ArgCase& c : cases) {
        const auto answer = invoke_handler(request(c.command, c.args));
        // ASSERT stops the loop here because a missing answer cannot be dereferenced below.
        ASSERT_TRUE(answer.has_value()) << c.command;
        EXPECT_EQ(error_text(*answer), c.expected) << c.command << ' ' << c.args.dump();
    }
}

TEST(Dispatcher, RefusesABytesPayloadForCommandsWithArguments) {
    // Each command with arguments names its first key when a bytes payload arrives, even when the
    // bytes spell a JSON object.
    const std::pair<std::string, std::string> cases[] = {
        {"set_auto_boost", "on"}, {"set_tweak", "id"}, {"clean_cache", "ids"}, {"apply_preset", "id"}};
    for (const auto& [command, key] : cases) {
        const auto answer = invoke_handler(request(command, std::vector<std::uint8_t>{'{', '}'}));
        ASSERT_TRUE(answer.has_value()) << command;
        EXPECT_EQ(error_text(*answer), "invalid args `" + key + "` for command `" + command +
                                           "`: command " + command + " expected a value for key " +
                                           key + " but the IPC call used a bytes payload");
    }
}

TEST(Dispatcher, CommandsWithoutArgumentsIgnoreWhateverArgumentsCome) {
    // The test machine lives across every call below; nothing changes state between calls, so each
    // answer must equal the reference.
    test::TestMachine machine;
    const auto reference = invoke_handler(request("boost_status", json::object()));
    ASSERT_TRUE(reference.has_value());
    // Null, an array, a string, an object with a mistyped key and raw bytes all get the same
    // answer, since boost_status reads no arguments.
    const std::variant<json, std::vector<std::uint8_t>> odd_args[] = {
        json(nullptr), json::array({1, 2}), json("text"), json{{"on", "not a boolean"}},
        std::vector<std::uint8_t>{0xFF, 0x00}};
    for (const auto& args : odd_args) {
        const auto answer = invoke_handler(request("boost_status", args));
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->ok, reference->ok);
        EXPECT_EQ(answer->json, reference->json);
    }
}

TEST(PageAnswer, WritesValuesCompactInTheirKeyOrderAndErrorsAsStrings) {
    // Json keeps keys in insertion order, and page_answer writes them in that order with no
    // spaces.
    Json status = Json::object();
    status["active"] = false;
    status["applied"] = Json::array({Json{{"id", "power"}, {"label", "Power plan"}, {"ok", true}}});
    status["auto_boost"] = true;
    status["windows"] = true;
    const PageAnswer ok = page_answer(status);
    EXPECT_TRUE(ok.ok);
    EXPECT_EQ(ok.json,
              R"({"active":false,"applied":[{"id":"power","label":"Power plan","ok":true}],"auto_boost":true,"windows":true})");

    Json reversed = Json::object();
    reversed["zeta"] = 1;
    reversed["alpha"] = "\xC3\xA9";
    // zeta stays before alpha, so nothing is sorted, and valid multi-byte UTF-8 is written as raw
    // bytes, not escaped.
    EXPECT_EQ(page_answer(reversed).json, "{\"zeta\":1,\"alpha\":\"\xC3\xA9\"}");

    EXPECT_EQ(page_answer(Json(nullptr)).json, "null");
    EXPECT_TRUE(page_answer(Json(nullptr)).ok);

    // command_failed yields an error answer: ok is false and the message becomes a JSON string
    // with quotes and line feeds escaped.
    const PageAnswer failed = page_answer(command_failed("Boost already active"));
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.json, "\"Boost already active\"");
    EXPECT_EQ(page_answer(command_failed("line\n\"quoted\"")).json, R"("line\n\"quoted\"")");

    // Invalid UTF-8, whether a stray byte or a truncated sequence, is replaced by a fixed
    // three-byte sequence instead of failing, in values and error texts alike.
    const PageAnswer replaced = page_answer(Json("bad \xFF byte"));
    EXPECT_TRUE(replaced.ok);
    EXPECT_EQ(replaced.json, "\"bad \xEF\xBF\xBD byte\"");
    EXPECT_EQ(page_answer(command_failed("no \xC3")).json, "\"no \xEF\xBF\xBD\"");
}

}  // namespace
}  // namespace norvik
