/*
 * Checks that a UTF-8 name survives conversion to a path and back.
 */
#include "platform/platform.hpp"

#include <gtest/gtest.h>

TEST(Win32Text, PathRoundTripKeepsUtf8) {
    const std::string name = "Bj\xc3\xb8rn";
    EXPECT_EQ(norvik::platform::path_text(norvik::platform::to_path(name)), name);
}
