#include "setup/gtaxml/xml_setting.hpp"

namespace norvik::gtaxml {

namespace {

XmlEdit unchanged(std::string_view text) { return {std::string(text), false}; }

// The first `opening` that stands outside every "<!-- ... -->" comment; an
// unclosed comment runs to the end of the text.
std::size_t find_outside_comments(std::string_view text, std::string_view opening) {
    constexpr std::string_view comment_start = "<!--";
    constexpr std::string_view comment_end = "-->";
    std::size_t from = 0;
    while (true) {
        const std::size_t found = text.find(opening, from);
        if (found == std::string_view::npos) return found;
        const std::size_t comment = text.find(comment_start, from);
        // A match that runs into a comment counts as inside it.
        if (comment == std::string_view::npos || comment >= found + opening.size()) return found;
        const std::size_t end = text.find(comment_end, comment + comment_start.size());
        if (end == std::string_view::npos) return std::string_view::npos;
        from = end + comment_end.size();
    }
}

}  // namespace

XmlEdit xml_set_setting(std::string_view text, std::string_view key, std::string_view value) {
    const std::string opening = "<" + std::string(key) + " ";
    const std::size_t tag_start = find_outside_comments(text, opening);
    if (tag_start == std::string_view::npos) return unchanged(text);

    const std::size_t tag_end = text.find('>', tag_start);
    if (tag_end == std::string_view::npos) return unchanged(text);

    constexpr std::string_view attribute = "value=\"";
    const std::string_view tag = text.substr(tag_start, tag_end - tag_start);
    const std::size_t attribute_at = tag.find(attribute);
    if (attribute_at == std::string_view::npos) return unchanged(text);

    const std::size_t value_start = tag_start + attribute_at + attribute.size();
    const std::size_t value_end = text.find('"', value_start);
    // A closing quote past the tag's end would make the replacement swallow
    // the text in between: such a tag is left alone.
    if (value_end == std::string_view::npos || value_end > tag_end) return unchanged(text);

    const std::string_view old_value = text.substr(value_start, value_end - value_start);
    if (old_value == value) return unchanged(text);

    std::string result;
    result.reserve(text.size() - old_value.size() + value.size());
    result.append(text.substr(0, value_start));
    result.append(value);
    result.append(text.substr(value_end));
    return {std::move(result), true};
}

}  // namespace norvik::gtaxml
