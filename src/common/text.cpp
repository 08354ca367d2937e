#include "common/text.hpp"

#include <cstddef>

namespace norvik {
namespace {

constexpr char32_t replacement = 0xFFFD;

// One step of UTF-8 decoding: the code point (U+FFFD for an invalid
// sequence) and the number of bytes it took. An invalid sequence takes its
// maximal subpart: the longest prefix that could start a valid sequence, or
// one byte when there is none.
struct Decoded {
    char32_t code_point;
    std::size_t length;
    bool valid;
};

Decoded decode_one(std::string_view bytes, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return {lead, 1, true};

    std::size_t need = 0;
    char32_t value = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        value = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        value = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {replacement, 1, false};
    }

    std::size_t taken = 1;
    for (std::size_t i = 0; i < need; ++i) {
        const std::size_t pos = at + taken;
        if (pos >= bytes.size()) return {replacement, taken, false};
        const unsigned char next = byte(pos);
        // Only the first continuation byte has a narrowed range.
        const unsigned char lo = i == 0 ? low : 0x80;
        const unsigned char hi = i == 0 ? high : 0xBF;
        if (next < lo || next > hi) return {replacement, taken, false};
        value = (value << 6) | (next & 0x3F);
        ++taken;
    }
    return {value, taken, true};
}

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
    out.push_back(static_cast<std::uint8_t>(unit >> 8));
}

bool is_white_space(char32_t cp) {
    if (cp >= 0x09 && cp <= 0x0D) return true;
    if (cp >= 0x2000 && cp <= 0x200A) return true;
    switch (cp) {
    case 0x20: case 0x85: case 0xA0: case 0x1680: case 0x2028:
    case 0x2029: case 0x202F: case 0x205F: case 0x3000:
        return true;
    default:
        return false;
    }
}

// Length of the white space code point at `at`, or 0 when there is none.
std::size_t space_at(std::string_view text, std::size_t at) {
    const Decoded d = decode_one(text, at);
    return d.valid && is_white_space(d.code_point) ? d.length : 0;
}

// Length of the white space code point that ends at `end`, or 0.
std::size_t space_before(std::string_view text, std::size_t end) {
    // A code point is at most 4 bytes; try each possible start.
    for (std::size_t len = 1; len <= 4 && len <= end; ++len) {
        const Decoded d = decode_one(text, end - len);
        if (d.valid && d.length == len) return is_white_space(d.code_point) ? len : 0;
    }
    return 0;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        const Decoded d = decode_one(bytes, at);
        if (d.valid) {
            out.append(bytes.substr(at, d.length));
        } else {
            append_utf8(out, replacement);
        }
        at += d.length;
    }
    return out;
}

bool is_valid_utf8(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const Decoded d = decode_one(bytes, at);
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
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            const char16_t next = unit(i + 1);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                append_utf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (next - 0xDC00));
                ++i;
                continue;
            }
        }
        append_utf8(out, u >= 0xD800 && u <= 0xDFFF ? replacement : char32_t(u));
    }
    return out;
}

std::vector<std::uint8_t> utf8_to_utf16le(std::string_view utf8, bool with_nul) {
    std::vector<std::uint8_t> out;
    out.reserve(utf8.size() * 2 + 2);
    std::size_t at = 0;
    while (at < utf8.size()) {
        const Decoded d = decode_one(utf8, at);
        const char32_t cp = d.valid ? d.code_point : replacement;
        if (cp >= 0x10000) {
            append_utf16le(out, static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            append_utf16le(out, static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            append_utf16le(out, static_cast<char16_t>(cp));
        }
        at += d.length;
    }
    if (with_nul) append_utf16le(out, 0);
    return out;
}

std::string_view trim_start_space(std::string_view text) {
    while (!text.empty()) {
        const std::size_t n = space_at(text, 0);
        if (n == 0) break;
        text.remove_prefix(n);
    }
    return text;
}

std::string_view trim_end_space(std::string_view text) {
    while (const std::size_t n = space_before(text, text.size())) text.remove_suffix(n);
    return text;
}

std::string_view trim_space(std::string_view text) { return trim_end_space(trim_start_space(text)); }

std::vector<std::string_view> split_space(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t at = 0;
    std::size_t start = 0;
    while (at < text.size()) {
        const std::size_t n = space_at(text, at);
        if (n == 0) {
            at += decode_one(text, at).length;
            continue;
        }
        if (at > start) pieces.push_back(text.substr(start, at - start));
        at += n;
        start = at;
    }
    if (at > start) pieces.push_back(text.substr(start, at - start));
    return pieces;
}

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t nl = text.find('\n', start);
        const std::size_t end = nl == std::string_view::npos ? text.size() : nl;
        std::string_view line = text.substr(start, end - start);
        if (nl != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return lines;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace norvik
