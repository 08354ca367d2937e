/*
 * Tests open_url with a shell script set through NORVIK_URL_OPENER in place of the desktop URL
 * handler. The script writes its argument count and arguments to a record file, which each test
 * either waits for or expects never to appear. The file also checks the handler default and
 * glob_match on URL scope patterns.
 */
#include "plugin_test_support.hpp"
#include "shell/plugins/opener.hpp"
#include "shell/plugins/glob_match.hpp"

#include <gtest/gtest.h>

namespace norvik::plugins {
namespace {

using test::ScopedEnv;
using test::TempDir;

// A stand-in for the desktop's URL handler that records its arguments.
class Opener : public ::testing::Test {
protected:
    Opener() {
        // The script writes to a .tmp file and then renames it, so wait_for_file, which returns at
        // the first non-empty size, never reads a half-written record. "$#" comes first so the
        // test can see how many arguments arrived.
        test::write_file(handler, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + record.string() + ".tmp'\nmv '" +
                                      record.string() + ".tmp' '" + record.string() + "'\n",
                         true);
    }

    TempDir dir;
    std::filesystem::path record = dir.path() / "opened.txt";
    std::filesystem::path handler = dir.path() / "url-handler";
    // Members initialise in declaration order, so handler is already set when this reads it, and
    // the constructor body writes the script after the variable is set.
    ScopedEnv use_handler{"NORVIK_URL_OPENER", handler.string()};
};

TEST_F(Opener, HandsHttpsAddressesToTheHandler) {
    for (const std::string url : {"https://example.org/", "https://docs.example.org/guide?x=1&y=two#part",
                                  "https://example.org/a%20b", "https://[::1]:8443/"}) {
        // Removing the old record makes each iteration wait for its own handler run.
        std::filesystem::remove(record);
        const auto opened = open_url(url);
        ASSERT_TRUE(opened) << url << ": " << opened.error();
        const auto got = test::wait_for_file(record);
        ASSERT_TRUE(got) << url << ": the handler was not started";
        EXPECT_EQ(*got, "1\n" + url + "\n") << "exactly one argument, the address unchanged";
    }
}

TEST_F(Opener, RefusesEverythingButHttps) {
    // These cover other schemes, an upper-case scheme, a missing or empty host, user info, a
    // backslash, whitespace, a newline, a leading dash and the empty string.
    for (const char* url : {"http://example.org/", "mailto:someone@example.org", "tel:+4912345",
                            "file:///etc/passwd", "javascript:alert(1)", "ftp://example.org/",
                            "HTTPS://example.org/", "https:example.org", "https://", "https:///path",
                            "https://example.org\\@evil.org/", " https://example.org/", "https://example.org/\n--x",
                            "https://exa mple.org/", "https://user:pw@example.org/", "https://user@example.org/",
                            "-https://example.org/", ""}) {
        const auto opened = open_url(url);
        EXPECT_FALSE(opened) << '"' << url << '"';
    }
    EXPECT_NE(open_url("http://example.org/").error().find("only https addresses"), std::string::npos);
    // One wait after all the refusals is enough, because any handler run would have left its
    // record behind.
    EXPECT_FALSE(test::wait_for_file(record, std::chrono::milliseconds(300))) << "the handler ran";
}

TEST_F(Opener, MissingHandlerIsAnError) {
    const ScopedEnv missing{"NORVIK_URL_OPENER", (dir.path() / "no-such-handler").string()};
    const auto opened = open_url("https://example.org/");
    ASSERT_FALSE(opened);
    EXPECT_NE(opened.error().find("no-such-handler"), std::string::npos) << opened.error();
}

TEST(OpenerHandler, DefaultsToXdgOpen) {
    // An empty value is treated like an unset one, so the default program is used.
    const ScopedEnv unset{"NORVIK_URL_OPENER", ""};
    EXPECT_EQ(url_handler_program(), "xdg-open");
}

TEST(UrlScope, MatchesGlobPatterns) {
    struct Case {
        const char* url;
        const char* pattern;
        bool match;
    };
    // "a*bc" on "abcbc" needs the star to reach past the first "bc"; "*" matches empty text, and
    // an empty pattern matches only empty text.
    const Case cases[] = {
        {"https://example.org/", "https://*", true},
        {"https://", "https://*", true},
        {"http://example.org/", "https://*", false},
        {"xhttps://example.org/", "https://*", false},
        {"https://example.org/docs/a", "https://example.org/*", true},
        {"https://example.org.evil/", "https://example.org/*", false},
        {"https://a.example.org/x", "https://*.example.org/*", true},
        {"https://example.org/x", "https://*.example.org/*", false},
        {"abc", "a*b*c", true},
        {"abcbc", "a*bc", true},
        {"abcb", "a*bc", false},
        {"", "*", true},
        {"", "", true},
        {"a", "", false},
    };
    for (const auto& c : cases) {
        // glob_match takes the pattern first and the text second.
        EXPECT_EQ(glob_match(c.pattern, c.url), c.match) << c.url << " ~ " << c.pattern;
    }
}

}  // namespace
}  // namespace norvik::plugins
