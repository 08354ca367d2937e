/*
 * Tests how updater settings are built and checked. Covered are the compiled-in values and the
 * endpoint rule (an https URL whose path is exactly /latest.json). Also covered are the public key
 * setting (Base64 of a minisign public key file), the configuration section's shape, and the test
 * build's environment overrides. Each refused input comes back as an error result that the tests
 * check with EXPECT_FALSE.
 */
#include "minisign_keys.hpp"
#include "plugin_test_support.hpp"
#include "shell/plugins/base64.hpp"
#include "shell/plugins/minisign.hpp"
#include "shell/plugins/updater_settings.hpp"

#include <gtest/gtest.h>

namespace norvik::plugins {
namespace {

TEST(UpdaterSettings, CompiledInValuesAreValid) {
    const auto s = compiled_updater_settings();
    ASSERT_TRUE(s) << s.error();
    EXPECT_TRUE(s->endpoint.starts_with("https://"));
    EXPECT_TRUE(s->endpoint.ends_with("/latest.json"));
    EXPECT_EQ(to_string(s->installed_version), "0.3.0");
    EXPECT_EQ(s->targets, (std::vector<std::string>{"linux-x86_64"}));
    // NORVIK_TEST_CA_FILE comes from the build. The settings must name exactly that path, and it
    // must be an existing regular file.
    EXPECT_EQ(s->extra_ca_file, std::filesystem::path(NORVIK_TEST_CA_FILE));
    EXPECT_TRUE(std::filesystem::is_regular_file(s->extra_ca_file));
}

TEST(UpdaterSettings, RefusesEndpointsThatAreNotHttpsLatestJson) {
    test::TempDir dir;
    const test::MinisignKeys keys(dir.path());
    const auto pubkey = keys.public_key_setting();
    // An IP literal with a port counts as a host; the tests' local server is reached this way.
    ASSERT_TRUE(make_updater_settings("https://updates.example.org/latest.json", pubkey));
    ASSERT_TRUE(make_updater_settings("https://127.0.0.1:8443/latest.json", pubkey));
    // Refused: any scheme but lowercase https, a missing scheme or host, any path other than
    // /latest.json, a query, a fragment, user info, whitespace or a trailing line break, and the
    // empty string.
    for (const char* endpoint : {
             "http://updates.example.org/latest.json",
             "ftp://updates.example.org/latest.json",
             "HTTPS://updates.example.org/latest.json",
             "//updates.example.org/latest.json",
             "updates.example.org/latest.json",
             "https:///latest.json",
             "https://updates.example.org/",
             "https://updates.example.org/latest.json.bak",
             "https://updates.example.org/other/latest.json",
             "https://updates.example.org/latest.json?x=1",
             "https://updates.example.org/latest.json#top",
             "https://user:pw@updates.example.org/latest.json",
             "https://updates.example.org/latest.json\n",
             "https://updates example.org/latest.json",
             "",
         }) {
        EXPECT_FALSE(make_updater_settings(endpoint, pubkey)) << '"' << endpoint << '"';
    }
}

// minisign prints the key id without leading zeros, so this key's file, and
// its setting, are shorter than most.
TEST(UpdaterSettings, AcceptsAKeyWhoseIdPrintsShort) {
    const std::string key_file =
        "untrusted comment: minisign public key 81318224C66F4F\n"
        "RWRPb8YkgjGBAI1xp43hx4uIgEa2WSqYlMlw3B22Q8GohtbSrwQ9hzod\n";
    // The key file is 111 bytes (54 and 57 per line). 111 bytes make 37 groups of 3, so the Base64
    // setting has 37 × 4 = 148 characters.
    const std::string setting = encode_base64(key_file);
    ASSERT_EQ(setting.size(), 148u);
    const auto settings = make_updater_settings("https://updates.example.org/latest.json", setting);
    ASSERT_TRUE(settings) << settings.error();
    // The parsed key id prints back as the same 14-digit text that the file's comment line
    // carries.
    EXPECT_EQ(key_id_text(settings->public_key.key_id), "81318224C66F4F");
}

TEST(UpdaterSettings, RefusesPublicKeysThatAreNotMinisignKeys) {
    test::TempDir dir;
    const test::MinisignKeys keys(dir.path());
    const auto good = keys.public_key_setting();
    const std::string endpoint = "https://updates.example.org/latest.json";
    std::string bad_char = good;
    bad_char[70] = '*';
    const std::string two_line_text_of_wrong_kind = std::string(152, 'A');
    // Refused keys: empty; one character cut off, which breaks the Base64 length; an extra '='
    // pad; a '*' at position 70, outside the Base64 alphabet; and 152 'A's, valid Base64 whose
    // decoded bytes are not a key file.
    for (const auto& key : {std::string(), good.substr(0, good.size() - 1), good + "=", bad_char, two_line_text_of_wrong_kind}) {
        EXPECT_FALSE(make_updater_settings(endpoint, key)) << key;
    }
}

TEST(UpdaterSettings, ReadsTheConfigurationSection) {
    test::TempDir dir;
    const test::MinisignKeys keys(dir.path());
    const auto pubkey = keys.public_key_setting();
    const nlohmann::json good = {{"endpoints", {"https://updates.example.org/latest.json"}}, {"pubkey", pubkey}};
    const auto s = updater_settings_from_section(good);
    ASSERT_TRUE(s) << s.error();
    EXPECT_EQ(s->endpoint, "https://updates.example.org/latest.json");

    // Each of these is refused: a null section, a missing or empty endpoints array, two endpoints,
    // a bare string instead of an array, no pubkey, and an http endpoint.
    for (const auto& section : {
             nlohmann::json(nullptr),
             nlohmann::json{{"pubkey", pubkey}},
             nlohmann::json{{"endpoints", nlohmann::json::array()}, {"pubkey", pubkey}},
             nlohmann::json{{"endpoints", {"https://a.example/latest.json", "https://b.example/latest.json"}},
                            {"pubkey", pubkey}},
             nlohmann::json{{"endpoints", "https://a.example/latest.json"}, {"pubkey", pubkey}},
             nlohmann::json{{"endpoints", {"https://a.example/latest.json"}}},
             nlohmann::json{{"endpoints", {"http://a.example/latest.json"}}, {"pubkey", pubkey}},
         }) {
        EXPECT_FALSE(updater_settings_from_section(section)) << section.dump();
    }
}

TEST(UpdaterSettings, TestBuildTakesTheProgramsEndpointFromTheEnvironment) {
    test::TempDir dir;
    const test::MinisignKeys keys(dir.path());
    const test::MinisignKeys other(dir.path() / "other");
    const nlohmann::json section = {{"endpoints", {"https://updates.example.org/latest.json"}},
                                    {"pubkey", keys.public_key_setting()}};
    {
        // An empty variable counts as unset, so the section's endpoint is used.
        const test::ScopedEnv unset{"NORVIK_TEST_UPDATER_ENDPOINT", ""};
        const auto s = program_updater_settings(section);
        ASSERT_TRUE(s) << s.error();
        EXPECT_EQ(s->endpoint, "https://updates.example.org/latest.json");
    }
    {
        // With the endpoint variable set, the key comes from NORVIK_TEST_UPDATER_PUBKEY. The key
        // id check shows the other key replaced the section's key.
        const test::ScopedEnv endpoint{"NORVIK_TEST_UPDATER_ENDPOINT", "https://127.0.0.1:4443/latest.json"};
        const test::ScopedEnv pubkey{"NORVIK_TEST_UPDATER_PUBKEY", other.public_key_setting()};
        const auto s = program_updater_settings(section);
        ASSERT_TRUE(s) << s.error();
        EXPECT_EQ(s->endpoint, "https://127.0.0.1:4443/latest.json");
        EXPECT_EQ(s->public_key.key_id, parse_minisign_public_key(other.public_key_file())->key_id);
    }
    {
        // The same checks hold: no fallback to the section's values.
        const test::ScopedEnv endpoint{"NORVIK_TEST_UPDATER_ENDPOINT", "http://127.0.0.1:4443/latest.json"};
        const test::ScopedEnv pubkey{"NORVIK_TEST_UPDATER_PUBKEY", other.public_key_setting()};
        EXPECT_FALSE(program_updater_settings(section));
    }
    {
        // An empty key variable next to a set endpoint is an error; the section's key is not used
        // instead.
        const test::ScopedEnv endpoint{"NORVIK_TEST_UPDATER_ENDPOINT", "https://127.0.0.1:4443/latest.json"};
        const test::ScopedEnv pubkey{"NORVIK_TEST_UPDATER_PUBKEY", ""};
        EXPECT_FALSE(program_updater_settings(section));
    }
}

}  // namespace
}  // namespace norvik::plugins
