/*
 * Converts between UTF-8 and UTF-16LE without failing. decode_utf8 reads one sequence at a time,
 * and the other functions walk their input with it, copying valid sequences and writing U+FFFD for
 * invalid ones. Each invalid step advances by the bytes it took, so a bad run gives one
 * replacement per maximal subpart rather than one per byte.
 */
#include "base/utf.hpp"

#include <cstring>

namespace norvik {
namespace {

// Takes a code point up to U+10FFFF; U+00E9 gives 0xC3 0xA9, that is 0xC0|3 then 0x80|0x29.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void append_utf16le(std::vector<std::uint8_t>& out, char16_t unit) {
    out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    // Low byte first: U+20AC becomes 0xAC 0x20.
    out.push_back(static_cast<std::uint8_t>(unit >> 8));
}

}  // namespace

Utf8Step decode_utf8(std::string_view bytes, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return {lead, 1, true};

    std::size_t need = 0;
    char32_t value = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        value = lead & 0x0F;
        // After 0xE0 the second byte must be at least 0xA0, which rules out overlong forms; after
        // 0xED it stops at 0x9F, which rejects the surrogates U+D800 to U+DFFF.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        value = lead & 0x07;
        // After 0xF0 the second byte starts at 0x90, against overlong forms; after 0xF4 it stops
        // at 0x8F, so nothing exceeds U+10FFFF.
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {replacement_character, 1, false};
    }

    std::size_t taken = 1;
    for (std::size_t i = 0; i < need; ++i) {
        const std::size_t pos = at + taken;
        // A sequence cut off by the end takes the bytes read so far: E2 82 as the last two bytes
        // is one U+FFFD of length 2.
        if (pos >= bytes.size()) return {replacement_character, taken, false};
        const unsigned char next = byte(pos);
        // Only the first continuation byte has a narrowed range.
        const unsigned char lo = i == 0 ? low : 0x80;
        const unsigned char hi = i == 0 ? high : 0xBF;
        // The failing byte is not taken, so the next step reads it again as a new lead.
        if (next < lo || next > hi) return {replacement_character, taken, false};
        value = (value << 6) | (next & 0x3F);
        ++taken;
    }
    return {value, taken, true};
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        const Utf8Step d = decode_utf8(bytes, at);
        if (d.valid) {
            out.append(bytes.substr(at, d.length));
        } else {
            append_utf8(out, replacement_character);
        }
        at += d.length;
    }
    return out;
}

std::size_t skip_ascii(std::string_view bytes, std::size_t at) {
    constexpr std::uint64_t high_bits = 0x8080808080808080ULL;
    // A word with no top bit set is eight ASCII bytes; the first word holding one ends this loop,
    // and the byte loop below finds the exact position.
    while (at + sizeof(std::uint64_t) <= bytes.size()) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes.data() + at, sizeof word);
        if ((word & high_bits) != 0) break;
        at += sizeof word;
    }
    while (at < bytes.size() && static_cast<unsigned char>(bytes[at]) < 0x80) ++at;
    return at;
}

bool is_valid_utf8(std::string_view bytes) {
    std::size_t at = 0;
    while ((at = skip_ascii(bytes, at)) < bytes.size()) {
        const Utf8Step d = decode_utf8(bytes, at);
        if (!d.valid) return false;
        at += d.length;
    }
    return true;
}

std::string utf16le_to_utf8(std::span<const std::uint8_t> bytes) {
    const std::size_t units = bytes.size() / 2;
    const auto unit = [&](std::size_t i) {
        return static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    };
    std::string out;
    out.reserve(units);
    for (std::size_t i = 0; i < units; ++i) {
        const char16_t u = unit(i);
        // A high surrogate pairs only with a low one that follows it: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = U+1F600.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            const char16_t next = unit(i + 1);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                append_utf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (next - 0xDC00));
                ++i;
                continue;
            }
        }
        // Any surrogate left unpaired, high or low, becomes U+FFFD.
        append_utf8(out, u >= 0xD800 && u <= 0xDFFF ? replacement_character : char32_t(u));
    }
    return out;
}

std::vector<std::uint8_t> utf8_to_utf16le(std::string_view utf8, bool with_nul) {
    std::vector<std::uint8_t> out;
    out.reserve(utf8.size() * 2 + 2);
    std::size_t at = 0;
    while (at < utf8.size()) {
        const Utf8Step d = decode_utf8(utf8, at);
        const char32_t cp = d.valid ? d.code_point : replacement_character;
        if (cp >= 0x10000) {
            // Code points past U+FFFF split into two surrogates, so U+1F600 gives D83D DE00.
            append_utf16le(out, static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            append_utf16le(out, static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            append_utf16le(out, static_cast<char16_t>(cp));
        }
        at += d.length;
    }
    // The NUL is one zero unit, that is two zero bytes.
    if (with_nul) append_utf16le(out, 0);
    return out;
}

}  // namespace norvik
