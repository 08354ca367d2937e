#pragma once
// Switches that only the tests set: through environment variables the URL
// handler program, the updater's endpoint and key, the channel's invoke key
// (so that a test can send what only a script holding it could); on the command line
// --automation (WebDriver may drive the window).
// A release build compiles them out: there every switch is absent, whatever
// the environment holds. Every such variable the program reads goes through
// here.

#include <optional>
#include <string>

namespace norvik::plugins {

inline constexpr const char* url_opener_switch = "NORVIK_URL_OPENER";
inline constexpr const char* updater_endpoint_switch = "NORVIK_TEST_UPDATER_ENDPOINT";
inline constexpr const char* updater_pubkey_switch = "NORVIK_TEST_UPDATER_PUBKEY";
inline constexpr const char* invoke_key_switch = "NORVIK_TEST_INVOKE_KEY";

// Whether this build takes the tests' switches.
bool test_build();

// The switch's value when this is a test build and the variable is set and
// not empty.
std::optional<std::string> test_switch(const char* name);

}  // namespace norvik::plugins
