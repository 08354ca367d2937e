#include "common/text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace norvik {
namespace {

const std::string fffd = "\xEF\xBF\xBD";

struct LossyCase {
    const char* what;
    std::string bytes;
    std::string expected;
};

TEST(Utf8Lossy, ReplacesEachMaximalSubpartOnce) {
    const LossyCase cases[] = {
        {"valid text unchanged", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"lone continuation byte", "a\x80" "b", "a" + fffd + "b"},
        {"invalid lead bytes", "\xC0\xC1\xF5\xFF", fffd + fffd + fffd + fffd},
        {"overlong form of '/'", "\xC0\xAF", fffd + fffd},
        {"overlong three-byte form", "\xE0\x80\xAF", fffd + fffd + fffd},
        {"encoded surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
        {"above U+10FFFF", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
        {"truncated at the end", "x\xF0\x9F\x98", "x" + fffd},
        {"truncated before ASCII", "\xE2\x82" "A", fffd + "A"},
        // The example of the Unicode standard (U+FFFD substitution of maximal subparts).
        {"mixed sequence", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
         "a" + fffd + fffd + fffd + "b" + fffd + "c" + fffd + fffd + "d"},
        {"NUL kept", std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8_lossy(c.bytes), c.expected) << c.what;
        EXPECT_EQ(is_valid_utf8(c.bytes), c.bytes == c.expected) << c.what;
        EXPECT_TRUE(is_valid_utf8(utf8_lossy(c.bytes))) << c.what;
    }
}

std::vector<std::uint8_t> units(std::initializer_list<std::uint16_t> list) {
    std::vector<std::uint8_t> bytes;
    for (const std::uint16_t u : list) {
        bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    return bytes;
}

TEST(Utf16, DecodesPairsAndReplacesUnpairedSurrogates) {
    EXPECT_EQ(utf16le_to_utf8(units({'C', ':', 0x00E9, 0xD83D, 0xDE00})), "C:\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(utf16le_to_utf8(units({0xD800, 'B'})), fffd + "B");
    EXPECT_EQ(utf16le_to_utf8(units({'A', 0xDC00})), "A" + fffd);
    EXPECT_EQ(utf16le_to_utf8(units({0xD800})), fffd);
    EXPECT_EQ(utf16le_to_utf8(units({0xDC00, 0xD800})), fffd + fffd);
    auto odd = units({'O', 'K'});
    odd.push_back(0x41);
    EXPECT_EQ(utf16le_to_utf8(odd), "OK");
    EXPECT_EQ(utf16le_to_utf8(units({'a', 0, 'b', 0})), std::string("a\0b\0", 4));
}

TEST(Utf16, EncodesUtf8WithOptionalNul) {
    EXPECT_EQ(utf8_to_utf16le("A\xC3\xA9\xF0\x9F\x98\x80", true),
              units({'A', 0x00E9, 0xD83D, 0xDE00, 0}));
    EXPECT_EQ(utf8_to_utf16le("", false), units({}));
    EXPECT_EQ(utf8_to_utf16le("\xFF", false), units({0xFFFD}));
    const std::string text = "Program Files\xE2\x80\xAF\xF0\x90\x80\x80";
    EXPECT_EQ(utf16le_to_utf8(utf8_to_utf16le(text, false)), text);
}

TEST(WhiteSpace, TrimsAndSplitsOnUnicodeSpace) {
    EXPECT_EQ(trim_space(" \t\r\n a b \xC2\xA0\xE3\x80\x80"), "a b");
    EXPECT_EQ(trim_space("\xE2\x80\x83x\xE2\x80\xA8"), "x");
    EXPECT_EQ(trim_space("\xC3\xA9"), "\xC3\xA9");  // é is not white space
    EXPECT_EQ(trim_space("a\x80"), "a\x80");        // an invalid byte is not white space
    EXPECT_EQ(trim_space("\xE2\x80\x8B"), "\xE2\x80\x8B");  // zero-width space is not White_Space
    EXPECT_EQ(trim_space(" \xC2\x85 "), "");
    EXPECT_EQ(trim_space(""), "");
    EXPECT_EQ(trim_start_space("\xE2\x80\x83 a \xC2\xA0"), "a \xC2\xA0");
    EXPECT_EQ(trim_end_space("\xE2\x80\x83 a \xC2\xA0"), "\xE2\x80\x83 a");
    EXPECT_EQ(trim_start_space(" \t"), "");
    EXPECT_EQ(trim_end_space("\x80\xA0"), "\x80\xA0");  // continuation bytes only

    using Pieces = std::vector<std::string_view>;
    EXPECT_EQ(split_space("  a\xE2\x80\x83" "b \t c  "), (Pieces{"a", "b", "c"}));
    EXPECT_EQ(split_space("one"), (Pieces{"one"}));
    EXPECT_EQ(split_space(" \n "), Pieces{});
    EXPECT_EQ(split_space("x\xC3\xA9 y"), (Pieces{"x\xC3\xA9", "y"}));
}

TEST(SplitLines, CutsAtLineFeedsDroppingTheCarriageReturnBeforeThem) {
    using Lines = std::vector<std::string_view>;
    const std::pair<std::string_view, Lines> cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"\n", {""}},
        {"a\n\n\nb", {"a", "", "", "b"}},
        {"a\r\r\n", {"a\r"}},
        {"tail\r", {"tail\r"}},
        {"a\rb\n", {"a\rb"}},
    };
    for (const auto& [text, lines] : cases) EXPECT_EQ(split_lines(text), lines) << text;
}

TEST(EqualsIgnoringAsciiCase, FoldsOnlyAsciiLetters) {
    EXPECT_TRUE(equals_ignoring_ascii_case("Software\\GameBar", "SOFTWARE\\gamebar"));
    EXPECT_TRUE(equals_ignoring_ascii_case("", ""));
    EXPECT_FALSE(equals_ignoring_ascii_case("abc", "abcd"));
    EXPECT_FALSE(equals_ignoring_ascii_case("[", "{"));  // 0x5B vs 0x7B: not letters
    EXPECT_FALSE(equals_ignoring_ascii_case("\xC3\xA9", "\xC3\x89"));  // é vs É
}

}  // namespace
}  // namespace norvik
