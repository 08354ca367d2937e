#pragma once
// UTF-8 and UTF-16LE conversions that never fail: invalid input becomes U+FFFD.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace norvik {

inline constexpr char32_t replacement_character = 0xFFFD;

// One step of UTF-8 decoding at `at`: the code point (U+FFFD for an invalid
// sequence) and the bytes it took. An invalid sequence takes its maximal
// subpart: the longest prefix that could start a valid sequence, or one byte.
struct Utf8Step {
    char32_t code_point;
    std::size_t length;
    bool valid;
};
Utf8Step decode_utf8(std::string_view bytes, std::size_t at);

// Bytes as UTF-8, each invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);
// The first position from `at` that holds a byte past ASCII, or the size:
// eight bytes at a time.
std::size_t skip_ascii(std::string_view bytes, std::size_t at);

// UTF-16LE bytes (an odd last byte is dropped) as UTF-8; unpaired surrogates
// become U+FFFD; NULs are kept.
std::string utf16le_to_utf8(std::span<const std::uint8_t> bytes);
// UTF-8 as UTF-16LE bytes, with a terminating NUL when asked.
std::vector<std::uint8_t> utf8_to_utf16le(std::string_view utf8, bool with_nul);

}  // namespace norvik
