// xml_set_setting on arbitrary texts, keys and values: either the text comes
// back byte for byte, or exactly the old value inside the first "<KEY " tag
// outside comments was replaced and every byte around it stayed.
#include "setup/gtaxml/xml_setting.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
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
                                                  "<K ", "\n", "<!--",         "-->"};
    constexpr std::size_t token_count = sizeof tokens / sizeof tokens[0];
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte % 20 < token_count) text += tokens[byte % 20];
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
    if (!edit.changed) {
        require(edit.text == text);
        return 0;
    }

    // Where the value was: after the first "<KEY " and its value=", before
    // the tag's first '>'.
    const std::string opening = "<" + std::string(key) + " ";
    const std::size_t tag = without_comments(text).find(opening);
    require(tag != std::string_view::npos);
    const std::size_t tag_end = text.find('>', tag);
    require(tag_end != std::string_view::npos);
    const std::size_t attribute = text.substr(tag, tag_end - tag).find("value=\"");
    require(attribute != std::string_view::npos);
    const std::size_t start = tag + attribute + 7;
    const std::size_t end = text.find('"', start);
    require(end != std::string_view::npos && end < tag_end);

    const std::string_view old_value = text.substr(start, end - start);
    require(old_value != value);
    const std::string_view result = edit.text;
    require(result.size() == text.size() - old_value.size() + value.size());
    require(result.substr(0, start) == text.substr(0, start));
    require(result.substr(start, value.size()) == value);
    require(result.substr(start + value.size()) == text.substr(end));
    return 0;
}
