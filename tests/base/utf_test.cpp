/*
 * Tests the UTF-8 and UTF-16LE helpers. utf8_lossy must put one U+FFFD in place of each maximal
 * ill-formed subpart, and is_valid_utf8 must agree with whether the lossy pass changed anything.
 * The UTF-16LE decoder joins surrogate pairs, replaces unpaired surrogates and drops a trailing
 * odd byte, while the encoder maps bad UTF-8 to U+FFFD and can add a terminating zero unit.
 */
#include "base/utf.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace norvik {
namespace {

// U+FFFD, the replacement character, as its three UTF-8 bytes.
const std::string fffd = "\xEF\xBF\xBD";

// One lossy case: a label printed when the case fails, the input bytes and the expected output.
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
        // Past a run of eight ASCII bytes and more, at every place in a word.
        {"bad byte after a long ASCII run", "0123456789abcdef\x80", "0123456789abcdef" + fffd},
        {"bad byte inside the second word", "01234567ab\xFF" "cdefgh", "01234567ab" + fffd + "cdefgh"},
        {"valid sequence between ASCII runs", "01234567\xC3\xA9" "89abcdefgh", "01234567\xC3\xA9" "89abcdefgh"},
        {"cut sequence at a word's end", "0123456\xE2\x82", "0123456" + fffd},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8_lossy(c.bytes), c.expected) << c.what;
        // The input counts as valid exactly when the lossy pass leaves it unchanged, so both
        // functions are checked against one expectation.
        EXPECT_EQ(is_valid_utf8(c.bytes), c.bytes == c.expected) << c.what;
        // Whatever the input, the lossy output must itself be valid UTF-8.
        EXPECT_TRUE(is_valid_utf8(utf8_lossy(c.bytes))) << c.what;
    }
}

// Packs 16-bit code units as little-endian bytes, low byte first; for example 0x00E9 becomes E9
// then 00.
std::vector<std::uint8_t> units(std::initializer_list<std::uint16_t> list) {
    std::vector<std::uint8_t> bytes;
    for (const std::uint16_t u : list) {
        bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    return bytes;
}

TEST(Utf16, DecodesPairsAndReplacesUnpairedSurrogates) {
    // 0xD83D followed by 0xDE00 is a surrogate pair and decodes to a single four-byte UTF-8
    // sequence.
    EXPECT_EQ(utf16le_to_utf8(units({'C', ':', 0x00E9, 0xD83D, 0xDE00})), "C:\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(utf16le_to_utf8(units({0xD800, 'B'})), fffd + "B");
    EXPECT_EQ(utf16le_to_utf8(units({'A', 0xDC00})), "A" + fffd);
    EXPECT_EQ(utf16le_to_utf8(units({0xD800})), fffd);
    // A low surrogate before a high one is not a pair, so each gets its own U+FFFD.
    EXPECT_EQ(utf16le_to_utf8(units({0xDC00, 0xD800})), fffd + fffd);
    auto odd = units({'O', 'K'});
    // The lone extra byte makes the length odd; the expected "OK" shows that it is dropped.
    odd.push_back(0x41);
    EXPECT_EQ(utf16le_to_utf8(odd), "OK");
    // Zero code units come out as NUL bytes inside the string, not as its end.
    EXPECT_EQ(utf16le_to_utf8(units({'a', 0, 'b', 0})), std::string("a\0b\0", 4));
}

TEST(Utf16, EncodesUtf8WithOptionalNul) {
    // true appends a terminating zero code unit after the encoded text.
    EXPECT_EQ(utf8_to_utf16le("A\xC3\xA9\xF0\x9F\x98\x80", true),
              units({'A', 0x00E9, 0xD83D, 0xDE00, 0}));
    EXPECT_EQ(utf8_to_utf16le("", false), units({}));
    // A byte that is not valid UTF-8 is encoded as the code unit 0xFFFD.
    EXPECT_EQ(utf8_to_utf16le("\xFF", false), units({0xFFFD}));
    const std::string text = "Program Files\xE2\x80\xAF\xF0\x90\x80\x80";
    // Text with a three-byte and a four-byte sequence survives the round trip through UTF-16LE
    // unchanged.
    EXPECT_EQ(utf16le_to_utf8(utf8_to_utf16le(text, false)), text);
}

}  // namespace
}  // namespace norvik
