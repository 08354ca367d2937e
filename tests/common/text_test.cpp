/*
 * Checks the white-space helpers and split_lines on fixed inputs. Trimming recognises multi-byte
 * Unicode White_Space as well as ASCII, and leaves letters, invalid bytes and lone continuation
 * bytes in place. split_space drops empty pieces, and split_lines cuts only at line feeds.
 */
#include "common/text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace norvik {
namespace {

TEST(WhiteSpace, TrimsAndSplitsOnUnicodeSpace) {
    EXPECT_EQ(trim_space(" \t\r\n a b \xC2\xA0\xE3\x80\x80"), "a b");
    EXPECT_EQ(trim_space("\xE2\x80\x83x\xE2\x80\xA8"), "x");
    EXPECT_EQ(trim_space("\xC3\xA9"), "\xC3\xA9");  // é is not white space
    EXPECT_EQ(trim_space("a\x80"), "a\x80");        // an invalid byte is not white space
    EXPECT_EQ(trim_space("\xE2\x80\x8B"), "\xE2\x80\x8B");  // zero-width space is not White_Space
    // A string of white space alone, including a two-byte one, trims to empty.
    EXPECT_EQ(trim_space(" \xC2\x85 "), "");
    EXPECT_EQ(trim_space(""), "");
    EXPECT_EQ(trim_start_space("\xE2\x80\x83 a \xC2\xA0"), "a \xC2\xA0");
    EXPECT_EQ(trim_end_space("\xE2\x80\x83 a \xC2\xA0"), "\xE2\x80\x83 a");
    EXPECT_EQ(trim_start_space(" \t"), "");
    EXPECT_EQ(trim_end_space("\x80\xA0"), "\x80\xA0");  // continuation bytes only

    using Pieces = std::vector<std::string_view>;
    // Runs of mixed ASCII and multi-byte spaces count as one separator, and leading or trailing
    // runs yield no empty piece.
    EXPECT_EQ(split_space("  a\xE2\x80\x83" "b \t c  "), (Pieces{"a", "b", "c"}));
    EXPECT_EQ(split_space("one"), (Pieces{"one"}));
    EXPECT_EQ(split_space(" \n "), Pieces{});
    EXPECT_EQ(split_space("x\xC3\xA9 y"), (Pieces{"x\xC3\xA9", "y"}));
}

TEST(SplitLines, CutsAtLineFeedsDroppingTheCarriageReturnBeforeThem) {
    using Lines = std::vector<std::string_view>;
    // A carriage return is dropped only when a line feed directly follows it, so a lone one stays
    // in its line. A final line feed adds no empty line, while a lone line feed gives one empty
    // line.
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

}  // namespace
}  // namespace norvik
