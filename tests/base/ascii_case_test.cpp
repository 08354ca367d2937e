#include "base/ascii_case.hpp"

#include <gtest/gtest.h>

namespace norvik {
namespace {

TEST(EqualsIgnoringAsciiCase, FoldsOnlyAsciiLetters) {
    EXPECT_TRUE(equals_ignoring_ascii_case("Software\\GameBar", "SOFTWARE\\gamebar"));
    EXPECT_TRUE(equals_ignoring_ascii_case("", ""));
    EXPECT_FALSE(equals_ignoring_ascii_case("abc", "abcd"));
    EXPECT_FALSE(equals_ignoring_ascii_case("[", "{"));  // 0x5B vs 0x7B: not letters
    EXPECT_FALSE(equals_ignoring_ascii_case("\xC3\xA9", "\xC3\x89"));  // é vs É
}

// Windows orders registry keys by their upper-case form, so '_' (0x5F) sorts
// after the letters, which lower-case folding would put it before.
TEST(LessIgnoringAsciiCase, OrdersByTheUpperCaseForm) {
    EXPECT_TRUE(less_ignoring_ascii_case("apple", "Banana"));
    EXPECT_FALSE(less_ignoring_ascii_case("BANANA", "banana"));
    EXPECT_FALSE(less_ignoring_ascii_case("banana", "BANANA"));
    EXPECT_TRUE(less_ignoring_ascii_case("zeta", "_under"));
    EXPECT_TRUE(less_ignoring_ascii_case("ab", "AbC"));
    EXPECT_TRUE(less_ignoring_ascii_case("Z", "Ã©"));  // bytes above 0x7F compare unsigned
}

}  // namespace
}  // namespace norvik
