/*
 * Tests hex encoding and decoding: bytes become lower-case text, decoding accepts either case, and
 * any text that is not an even run of hex digits gives nullopt.
 */
#include "base/hex.hpp"

#include <gtest/gtest.h>

namespace norvik {
namespace {

TEST(Hex, BytesRoundTripThroughLowerCaseText) {
    const std::vector<std::uint8_t> bytes = {0x00, 0x0F, 0x10, 0x7F, 0x80, 0xAB, 0xFF};
    EXPECT_EQ(hex_text(bytes), "000f107f80abff");
    EXPECT_EQ(hex_bytes("000f107f80abff"), bytes);
    EXPECT_EQ(hex_bytes("000F107F80ABFF"), bytes);
    EXPECT_EQ(hex_text({}), "");
    EXPECT_EQ(hex_bytes(""), std::vector<std::uint8_t>{});
}

TEST(Hex, TextThatIsNotWholeBytesOfDigitsIsRefused) {
    for (const char* text : {"0", "abc", "0g", "g0", " 0", "0x10", "--", "\xC3\xA9"}) {
        EXPECT_EQ(hex_bytes(text), std::nullopt) << text;
    }
    // '/' and ':' sit just below '0' and just above '9', '`' just below 'a', and 'G' just above
    // 'F', so each of these must give -1.
    EXPECT_EQ(hex_digit('/'), -1);
    EXPECT_EQ(hex_digit(':'), -1);
    EXPECT_EQ(hex_digit('`'), -1);
    EXPECT_EQ(hex_digit('G'), -1);
    EXPECT_EQ(hex_digit('F'), 15);
}

}  // namespace
}  // namespace norvik
