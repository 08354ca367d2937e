/*
 * Trims Unicode white space from UTF-8 text and splits it into white-space-separated pieces or
 * into lines, returning views into the caller's text rather than copies. Each step decodes one
 * code point with decode_utf8 and tests it against a fixed set of white space code points.
 * Trimming at the end works backwards by trying starts one to four bytes before the end. The
 * returned views are valid only while the caller's buffer is.
 */
#include "common/text.hpp"

#include "base/utf.hpp"

#include <cstddef>

namespace norvik {
namespace {

// The set is tab through carriage return, space, U+0085, no-break space, U+2000 to U+200A and a
// few others; U+200B is not in it.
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
    const Utf8Step d = decode_utf8(text, at);
    // An invalid sequence counts as not white space, so it stops a trim and stays inside a piece.
    return d.valid && is_white_space(d.code_point) ? d.length : 0;
}

// Length of the white space code point that ends at `end`, or 0.
std::size_t space_before(std::string_view text, std::size_t end) {
    // A code point is at most 4 bytes; try each possible start.
    for (std::size_t len = 1; len <= 4 && len <= end; ++len) {
        const Utf8Step d = decode_utf8(text, end - len);
        // Stops at the first length whose decode is valid and exactly that long, whether or not it
        // is white space; for "a" followed by the 3-byte U+3000, the first such length is 3, so 3
        // is returned.
        if (d.valid && d.length == len) return is_white_space(d.code_point) ? len : 0;
    }
    return 0;
}

}  // namespace

std::string_view trim_start_space(std::string_view text) {
    while (!text.empty()) {
        const std::size_t n = space_at(text, 0);
        // A non-space first code point ends the trim; empty text comes back empty.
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
            at += decode_utf8(text, at).length;
            continue;
        }
        // Inside a run of white space `at` equals `start`, so no empty piece is pushed, at the
        // start or anywhere else.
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
        // Only a '\r' before a '\n' is dropped: "a\r\nb\r" gives "a" and "b\r".
        if (nl != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        // Text ending in '\n' gives no final empty line, since `start` reaches the size; "" gives
        // no lines and "\n" gives one empty line.
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return lines;
}

}  // namespace norvik
