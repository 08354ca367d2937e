/*
 * Writes a text as a JSON string literal. decode_utf8 decides how many bytes make up each step;
 * valid multibyte sequences are copied unchanged, and single bytes are escaped where JSON requires
 * it.
 */
#include "common/json_text.hpp"

#include "base/utf.hpp"

#include <array>

namespace norvik {
namespace {

void append_escaped(std::string& out, char c) {
    switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: break;
    }
    if (static_cast<unsigned char>(c) < 0x20) {
        static constexpr std::array<char, 16> hex{'0', '1', '2', '3', '4', '5', '6', '7',
                                                  '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
        out += "\\u00";
        out += hex[static_cast<unsigned char>(c) >> 4];
        out += hex[static_cast<unsigned char>(c) & 0xF];
        return;
    }
    out += c;
}

}  // namespace

std::string json_string_text(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    std::size_t at = 0;
    while (at < text.size()) {
        const Utf8Step step = decode_utf8(text, at);
        if (!step.valid) {
            // This is U+FFFD in UTF-8. The invalid step's length is still skipped, so there is one
            // replacement for each ill-formed sequence.
            out += "\xEF\xBF\xBD";
        } else if (step.length == 1) {
            append_escaped(out, text[at]);
        } else {
            out.append(text.substr(at, step.length));
        }
        at += step.length;
    }
    out += '"';
    return out;
}

}  // namespace norvik
