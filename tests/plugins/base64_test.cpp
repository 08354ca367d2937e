/*
 * Tests decode_base64 on padded standard text and on input with bad lengths, bad padding or
 * characters outside the alphabet, and checks that parse_minisign_signature refuses a signature
 * whose base64 line holds a high byte. The key pair made in a temporary folder signs a real
 * package text, so the unaltered signature must parse before each altered copy is tried.
 */
#include "minisign_keys.hpp"
#include "plugin_test_support.hpp"
#include "shell/plugins/base64.hpp"
#include "shell/plugins/minisign.hpp"

#include <gtest/gtest.h>

namespace norvik::plugins {
namespace {

TEST(Base64, DecodesStandardPaddedText) {
    const struct {
        const char* text;
        const char* bytes;
    } cases[] = {{"", ""}, {"Zg==", "f"}, {"Zm8=", "fo"}, {"Zm9v", "foo"}, {"+/+/", "\xFB\xFF\xBF"}};
    for (const auto& c : cases) EXPECT_EQ(decode_base64(c.text, 64), c.bytes) << c.text;
}

TEST(Base64, RefusesEveryCharacterOutsideTheAlphabet) {
    const std::string good = "Zm9vYmFy";
    // Wrong lengths, misplaced or extra padding, a space, a newline, URL-safe characters, a dot,
    // and an embedded NUL, whose length is given explicitly so the string keeps all 8 bytes.
    std::vector<std::string> bad = {"Zm9vYmF", "Zm9vYmFy=", "Zg=", "Zg", "Z===", "Zm=v", "Zm9v YmFy", "Zm9v\nYmFy",
                                    "Zm9v-mFy", "Zm9v_mFy", "Zm9v.mFy", std::string("Zm9v\0mFy", 8)};
    // Every byte from 0x80 to 0xFF placed in the middle of otherwise valid text must be refused.
    for (int byte = 0x80; byte <= 0xFF; ++byte) bad.push_back("Zm9v" + std::string(1, static_cast<char>(byte)) + "mFy");
    for (const std::string& text : bad) {
        EXPECT_FALSE(decode_base64(text, 64)) << testing::PrintToString(text);
    }
    EXPECT_EQ(decode_base64(good, 64), "foobar");
}

TEST(Base64, ASignatureLineWithAHighByteIsRefused) {
    const test::TempDir dir;
    const test::MinisignKeys keys(dir.path() / "keys");
    const std::string sig = keys.sign("package");
    ASSERT_TRUE(parse_minisign_signature(sig));
    // The last character of the signature line, read by libsodium as '/'.
    const std::size_t line_end = sig.find('\n', sig.find('\n') + 1);
    for (const char replacement : {'\x80', '\xFF'}) {
        std::string changed = sig;
        // Both 0x80 and 0xFF at that position must make the whole signature fail to parse.
        changed[line_end - 2] = replacement;
        EXPECT_FALSE(parse_minisign_signature(changed)) << static_cast<int>(static_cast<unsigned char>(replacement));
    }
}

}  // namespace
}  // namespace norvik::plugins
