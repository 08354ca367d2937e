// cfg_set_convar on arbitrary texts, names and values: the statement of the
// first matching line is replaced and every other byte stays (the line's
// indentation, what follows a ';' or a "//" comment outside quotes, the other
// lines), or the text is kept whole and one line is appended; cfg_get_convar
// then reads the value back when it can be read.
#include "common/text.hpp"
#include "setup/fivemcfg/convar.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string_view take_part(std::string_view& rest) {
    const std::size_t end = rest.find('\0');
    const std::string_view part = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    return part;
}

// Token input: the name is "N", the value the first part, and each further
// byte adds one piece of line syntax (or itself).
std::string token_text(std::string_view bytes) {
    static constexpr std::string_view tokens[] = {"seta ", "\"",   "N",    "NN",     "\"N\"",           " ",   "\t",
                                                  "\r",    "\n",   "\r\n", "SETA ", "\xE3\x80\x80", "//",  "\"N\" \"",
                                                  ";"};
    constexpr std::size_t token_count = sizeof tokens / sizeof tokens[0];
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte % 16 < token_count) text += tokens[byte % 16];
        else text += c;
    }
    return text;
}

void require(bool condition) {
    if (!condition) std::abort();
}

// Lines with their endings: a piece ends after CR LF, a lone LF or a lone
// CR; the last one may have no ending.
std::vector<std::string_view> pieces_of(std::string_view text) {
    std::vector<std::string_view> pieces;
    while (!text.empty()) {
        std::size_t length = text.size();
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '\r' && text[i] != '\n') continue;
            length = text.substr(i).starts_with("\r\n") ? i + 2 : i + 1;
            break;
        }
        pieces.push_back(text.substr(0, length));
        text.remove_prefix(length);
    }
    return pieces;
}

std::string_view terminator_of(std::string_view piece) {
    if (piece.ends_with("\r\n")) return piece.substr(piece.size() - 2);
    if (piece.ends_with('\n') || piece.ends_with('\r')) return piece.substr(piece.size() - 1);
    return {};
}

std::string_view body_of(std::string_view piece) { return piece.substr(0, piece.size() - terminator_of(piece).size()); }

// A line matches when, past its leading white space, it begins with the prefix.
std::optional<std::size_t> prefix_at(std::string_view body, const std::string& prefix) {
    const std::size_t at = body.find(prefix);
    if (at == std::string_view::npos) return std::nullopt;
    if (norvik::trim_start_space(body).size() != body.size() - at) return std::nullopt;
    return at;
}

// Where the statement from `from` stops: at the first ';' or "//" with an
// even number of double quotes between `from` and it, or at the body's end;
// the white space before that stays with the rest of the line.
std::size_t statement_end(std::string_view body, std::size_t from, std::size_t begin) {
    std::size_t stop = from;
    std::size_t quotes = 0;
    while (stop < body.size()) {
        const bool ends = body[stop] == ';' || body.substr(stop, 2) == "//";
        if (ends && quotes % 2 == 0) break;
        if (body[stop] == '"') ++quotes;
        ++stop;
    }
    return begin + norvik::trim_end_space(body.substr(begin, stop - begin)).size();
}

// The text with the statement on the first matching line replaced by `line`;
// none when no line matches.
std::optional<std::string> with_statement_replaced(std::string_view text, const std::string& prefix,
                                                   const std::string& line) {
    std::size_t offset = 0;
    for (const std::string_view piece : pieces_of(text)) {
        const std::string_view body = body_of(piece);
        if (const auto begin = prefix_at(body, prefix)) {
            const std::size_t end = statement_end(body, *begin + prefix.size(), *begin);
            std::string expected(text.substr(0, offset + *begin));
            expected += line;
            expected += text.substr(offset + end);
            return expected;
        }
        offset += piece.size();
    }
    return std::nullopt;
}

// An appended line ends as the text's lines do: CR LF if any does, else LF,
// else CR, else LF.
std::string ending_of(std::string_view text) {
    if (text.find("\r\n") != std::string_view::npos) return "\r\n";
    if (text.find('\n') != std::string_view::npos) return "\n";
    if (text.find('\r') != std::string_view::npos) return "\r";
    return "\n";
}

bool is_append(std::string_view text, std::string_view result, const std::string& line) {
    const std::string ending = ending_of(text);
    std::string expected(text);
    if (!text.empty() && terminator_of(pieces_of(text).back()).empty()) expected += ending;
    expected += line + ending;
    return result == expected;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool tokens = data[0] % 2 == 1;
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string_view name = tokens ? std::string_view("N") : take_part(rest);
    const std::string_view value = take_part(rest);
    const std::string token_input = tokens ? token_text(rest) : std::string();
    const std::string_view text = tokens ? std::string_view(token_input) : rest;

    const std::string prefix = "seta \"" + std::string(name) + "\"";
    const std::string line = prefix + " \"" + std::string(value) + "\"";
    const std::string result = norvik::fivemcfg::cfg_set_convar(text, name, value);
    const bool found = norvik::fivemcfg::cfg_get_convar(text, name).has_value();
    // A statement is replaced exactly when the getter finds the variable.
    const auto replaced = with_statement_replaced(text, prefix, line);
    require(found == replaced.has_value());
    require(replaced ? result == *replaced : is_append(text, result, line));

    // A value without quotes, CR or LF and without white space at its ends
    // reads back as it was written, when the name holds no line break.
    const bool plain_value = value.find_first_of("\"\r\n") == std::string_view::npos;
    const bool plain_name = name.find_first_of("\r\n") == std::string_view::npos;
    if (plain_value && plain_name && !value.empty() && value.front() > ' ' && value.back() > ' ' &&
        static_cast<unsigned char>(value.front()) < 0x80 && static_cast<unsigned char>(value.back()) < 0x80) {
        const auto read = norvik::fivemcfg::cfg_get_convar(result, name);
        require(read.has_value() && *read == value);
    }
    return 0;
}
