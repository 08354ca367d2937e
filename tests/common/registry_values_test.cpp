/*
 * Tests the helpers that turn platform::RegValue type-and-bytes pairs into numbers or text, and
 * back. reg_number accepts exactly four bytes of either DWORD type, each read in its own byte
 * order; reg_text decodes UTF-16LE for the three string types and rejects the others. reg_dword
 * builds the little-endian DWORD that reg_number reads back.
 */
#include "common/registry_values.hpp"
#include "common/text.hpp"

#include <gtest/gtest.h>

namespace norvik {
namespace {

using platform::RegValue;
namespace type = platform::reg_type;

// Builds a string value from UTF-8 with embedded and trailing NULs kept, so each case sets its own
// terminators.
RegValue text_value(std::uint32_t kind, std::string_view utf8_with_nuls) {
    return {kind, utf8_to_utf16le(utf8_with_nuls, false)};
}

TEST(RegNumber, ReadsOnlyFourByteDwords) {
    // Size must be exactly four: three, five or zero bytes fail, and qword or binary fail even
    // with four; the big-endian type reads 12 34 56 78 as 0x12345678.
    const std::pair<RegValue, std::optional<std::uint32_t>> cases[] = {
        {{type::dword, {0x01, 0x00, 0x00, 0x00}}, 1},
        {{type::dword, {0x78, 0x56, 0x34, 0x12}}, 0x12345678},
        {{type::dword_big_endian, {0x12, 0x34, 0x56, 0x78}}, 0x12345678},
        {{type::dword, {0xFF, 0xFF, 0xFF, 0xFF}}, 0xFFFFFFFF},
        {{type::dword, {0x01, 0x00, 0x00}}, std::nullopt},
        {{type::dword, {0x01, 0x00, 0x00, 0x00, 0x00}}, std::nullopt},
        {{type::dword, {}}, std::nullopt},
        {{type::qword, {0x01, 0, 0, 0, 0, 0, 0, 0}}, std::nullopt},
        {{type::qword, {0x01, 0, 0, 0}}, std::nullopt},
        {{type::binary, {0x01, 0, 0, 0}}, std::nullopt},
        {text_value(type::sz, std::string("1\0", 2)), std::nullopt},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(reg_number(value), expected) << "type " << value.type << " size " << value.data.size();
    }
}

TEST(RegText, DecodesStringTypesAndDropsTrailingNuls) {
    using namespace std::string_literals;
    // Trailing NULs are dropped, and for REG_MULTI_SZ the separators become line feeds, so
    // one\0two\0\0 gives "one\ntwo". A lone surrogate unit is replaced, and an odd final byte is
    // ignored.
    const std::pair<RegValue, std::optional<std::string>> cases[] = {
        {text_value(type::sz, "C:\\Games\\FiveM\0"s), "C:\\Games\\FiveM"},
        {text_value(type::sz, "C:\\Games\\FiveM"s), "C:\\Games\\FiveM"},
        {text_value(type::sz, "C:\\Games\0\0\0"s), "C:\\Games"},
        {text_value(type::sz, "a\0b\0"s), "a\0b"s},  // only REG_MULTI_SZ separators become line feeds
        {text_value(type::expand_sz, "%LOCALAPPDATA%\\FiveM\0"s), "%LOCALAPPDATA%\\FiveM"},
        {text_value(type::multi_sz, "one\0two\0\0"s), "one\ntwo"},
        {text_value(type::multi_sz, "\0"s), ""},
        {text_value(type::sz, "\xC3\xA9t\xC3\xA9\0"s), "\xC3\xA9t\xC3\xA9"},
        {{type::sz, {0x00, 0xD8, 'x', 0x00, 0x00, 0x00}}, "\xEF\xBF\xBDx"},
        {{type::sz, {'a', 0x00, 'b'}}, "a"},  // odd last byte dropped
        {{type::sz, {}}, ""},
        {{type::dword, {0x01, 0x00, 0x00, 0x00}}, std::nullopt},
        {text_value(type::binary, "x\0"s), std::nullopt},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(reg_text(value), expected) << "type " << value.type << " size " << value.data.size();
    }
}

TEST(RegDword, IsFourLittleEndianBytesThatReadBack) {
    const RegValue value = reg_dword(0x0A0B0C0D);
    EXPECT_EQ(value.type, type::dword);
    EXPECT_EQ(value.data, (std::vector<std::uint8_t>{0x0D, 0x0C, 0x0B, 0x0A}));
    // Round trips through zero, small values, the high bit alone and the maximum.
    for (const std::uint32_t n : {0u, 1u, 26u, 0x80000000u, 0xFFFFFFFFu}) {
        EXPECT_EQ(reg_number(reg_dword(n)), n);
    }
}

}  // namespace
}  // namespace norvik
