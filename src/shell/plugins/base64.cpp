/*
 * Decodes and encodes standard padded Base64 through libsodium, starting the library first.
 * decode_base64 bounds the text length and checks its characters with well_formed. It then lets
 * sodium_base642bin decode, and refuses an unread tail or an oversize result. encode_base64 sizes
 * its buffer with sodium_base64_encoded_len and trims the terminating NUL.
 */
#include "shell/plugins/base64.hpp"

#include "base/failure.hpp"
#include "shell/plugins/sodium_init.hpp"

#include <sodium.h>

namespace norvik::plugins {

namespace {

bool in_alphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// libsodium 1.0.18 reads every byte from 0x80 up as '/', so the text is
// checked here first: alphabet characters, then at most two '=' at the end.
bool well_formed(std::string_view text) {
    // Padded text always comes in groups of four, so "QUJD" passes and "QUJ" fails.
    if (text.size() % 4 != 0) return false;
    std::size_t end = text.size();
    // Up to two trailing '=' are skipped so that only data characters are checked. A third '='
    // stays and fails the alphabet test.
    for (int pad = 0; pad < 2 && end > 0 && text[end - 1] == '='; ++pad) --end;
    for (std::size_t i = 0; i < end; ++i) {
        if (!in_alphabet(text[i])) return false;
    }
    return true;
}

}  // namespace

std::expected<std::string, std::string> decode_base64(std::string_view text, std::size_t max_bytes) {
    NORVIK_TRY(init_sodium());
    // This is a rough bound before decoding. Four characters give at most three bytes, up to two
    // of which may be padding. With max_bytes 4, eight characters (6 bytes) pass here, and the
    // exact check after decoding decides.
    if (text.size() / 4 * 3 > max_bytes + 2) return std::unexpected(std::string("Base64 text too long"));
    if (!well_formed(text)) return std::unexpected(std::string("invalid Base64"));
    std::string out(text.size() / 4 * 3 + 3, '\0');
    std::size_t out_len = 0;
    const char* end = nullptr;
    const int rc = sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                                     text.size(), nullptr, &out_len, &end, sodium_base64_VARIANT_ORIGINAL);
    // Decoding that stops before the end of the text is refused too.
    if (rc != 0 || end != text.data() + text.size()) return std::unexpected(std::string("invalid Base64"));
    if (out_len > max_bytes) return std::unexpected(std::string("Base64 text too long"));
    out.resize(out_len);
    return out;
}

std::string encode_base64(std::string_view bytes) {
    // Returns an empty string when libsodium cannot start.
    if (!init_sodium()) return {};
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the terminating NUL
    return out;
}

}  // namespace norvik::plugins
