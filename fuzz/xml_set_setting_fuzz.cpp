// xml_set_setting on arbitrary texts, keys and values: exactly the value of
// the attribute named value in the first "<KEY " tag outside skipped markup
// is replaced and every byte around it stays, when that tag reads whole as
// attributes with quoted values; otherwise the text comes back byte for byte.
#include "setup/gtaxml/xml_scan.hpp"
#include "setup/gtaxml/xml_setting.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

// Raw input: KEY \0 VALUE \0 TEXT; missing parts are empty.
std::string_view take_part(std::string_view& rest) {
    const std::size_t end = rest.find('\0');
    const std::string_view part = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    return part;
}

// Token input: the key is "K", the value the first part, and each further
// byte adds one piece of tag syntax (or itself), so that tags, attributes and
// stray quotes and '>' come up often.
std::string token_text(std::string_view bytes) {
    static constexpr std::string_view tokens[] = {"<",  ">",    "\"",           " ",  "value=\"", "K",
                                                  "KK", "=",    "/>",           "\r\n", "\xEF\xBB\xBF", "\t",
                                                  "<K ", "\n", "<!--",         "-->",  "'",      "value='",
                                                  "x",  "value"};
    constexpr std::size_t token_count = sizeof tokens / sizeof tokens[0];
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte % 24 < token_count) text += tokens[byte % 24];
        else text += c;
    }
    return text;
}

// The text with every "<!-- ... -->" comment (an unclosed one to the end)
// blanked out with NUL bytes, which no "<KEY " holds.
std::string without_comments(std::string_view text) {
    std::string masked(text);
    std::size_t at = masked.find("<!--");
    while (at != std::string::npos) {
        const std::size_t close = masked.find("-->", at + 4);
        const std::size_t end = close == std::string::npos ? masked.size() : close + 3;
        std::fill(masked.begin() + static_cast<std::ptrdiff_t>(at),
                  masked.begin() + static_cast<std::ptrdiff_t>(end), '\0');
        at = masked.find("<!--", end);
    }
    return masked;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool in_name(char c) {
    return !is_blank(c) && c != '"' && c != '\'' && c != '=' && c != '>' && c != '/' && c != '<';
}

struct Span {
    std::size_t begin;
    std::size_t end;
};

// The tag's attributes from `at` read by a state machine: between
// attributes, in a name, before '=', before the opening quote, inside the
// quotes. The first attribute named value, once the tag ends at '>' or "/>";
// none when the text ends first or a character fits no state.
std::optional<Span> value_attribute(std::string_view text, std::size_t at) {
    enum class State { between, name, before_equals, before_quote, quoted } state = State::between;
    std::size_t name_begin = 0;
    std::string_view name;
    char quote = 0;
    std::size_t value_begin = 0;
    std::optional<Span> found;
    for (std::size_t i = at; i < text.size(); ++i) {
        const char c = text[i];
        switch (state) {
        case State::between:
            if (c == '>' || text.substr(i, 2) == "/>") return found;
            if (in_name(c)) {
                name_begin = i;
                state = State::name;
            } else if (!is_blank(c)) {
                return std::nullopt;
            }
            break;
        case State::name:
            if (in_name(c)) break;
            name = text.substr(name_begin, i - name_begin);
            state = State::before_equals;
            [[fallthrough]];
        case State::before_equals:
            if (c == '=') state = State::before_quote;
            else if (!is_blank(c)) return std::nullopt;
            break;
        case State::before_quote:
            if (c == '"' || c == '\'') {
                quote = c;
                value_begin = i + 1;
                state = State::quoted;
            } else if (!is_blank(c)) {
                return std::nullopt;
            }
            break;
        case State::quoted:
            if (c == '<') return std::nullopt;
            if (c != quote) break;
            if (name == "value" && !found) found = Span{value_begin, i};
            state = State::between;
            break;
        }
    }
    return std::nullopt;
}

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool tokens = data[0] % 2 == 1;
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string_view key = tokens ? std::string_view("K") : take_part(rest);
    const std::string_view value = take_part(rest);
    const std::string token_input = tokens ? token_text(rest) : std::string();
    const std::string_view text = tokens ? std::string_view(token_input) : rest;

    const norvik::gtaxml::XmlEdit edit = norvik::gtaxml::xml_set_setting(text, key, value);

    // The first "<KEY " outside skipped markup; where tokens make the text,
    // comments are the only such markup, and masking them finds it too.
    const std::string opening = "<" + std::string(key) + " ";
    const std::string_view names[] = {key};
    const std::size_t tag = norvik::gtaxml::first_elements(text, names).front();
    if (tokens) require(tag == without_comments(text).find(opening));
    const auto span = tag == std::string_view::npos ? std::nullopt : value_attribute(text, tag + opening.size() - 1);
    const std::string_view old_value = span ? text.substr(span->begin, span->end - span->begin) : value;
    if (old_value == value) {
        require(!edit.changed && edit.text == text);
        return 0;
    }
    require(edit.changed);
    const std::string_view result = edit.text;
    require(result.size() == text.size() - old_value.size() + value.size());
    require(result.substr(0, span->begin) == text.substr(0, span->begin));
    require(result.substr(span->begin, value.size()) == value);
    require(result.substr(span->begin + value.size()) == text.substr(span->end));
    return 0;
}
