/*
 * Reads the test-only environment switches. The preprocessor check stops the build unless
 * NORVIK_TEST_SWITCHES is 0 or 1. With 0, test_switch never reads the environment.
 */
#include "shell/plugins/test_switches.hpp"

#include <cstdlib>

#if !defined(NORVIK_TEST_SWITCHES) || (NORVIK_TEST_SWITCHES != 0 && NORVIK_TEST_SWITCHES != 1)
#error "NORVIK_TEST_SWITCHES must be defined as 0 (a release build) or 1 (a test build)"
#endif

namespace norvik::plugins {

bool test_build() { return NORVIK_TEST_SWITCHES == 1; }

std::optional<std::string> test_switch([[maybe_unused]] const char* name) {
#if NORVIK_TEST_SWITCHES
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return std::string(value);
#endif
    return std::nullopt;
}

}  // namespace norvik::plugins
