#include "setup/gtaxml/xml_scan.hpp"

#include <unordered_map>

namespace norvik::gtaxml {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// The offset right after `closing`, searched from `from`; npos when absent.
std::size_t past(std::string_view text, std::string_view closing, std::size_t from) {
    const std::size_t found = text.find(closing, from);
    return found == npos ? npos : found + closing.size();
}

// Past the '>' that ends a DOCTYPE: outside its quoted literals, comments
// and the brackets of its internal subset.
std::size_t past_doctype(std::string_view text, std::size_t at) {
    int depth = 0;
    for (std::size_t i = at; i < text.size();) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            const std::size_t quote = text.find(c, i + 1);
            if (quote == npos) return npos;
            i = quote + 1;
        } else if (text.substr(i).starts_with("<!--")) {
            i = past(text, "-->", i + 4);
            if (i == npos) return npos;
        } else {
            if (c == '[') ++depth;
            if (c == ']' && depth > 0) --depth;
            if (c == '>' && depth == 0) return i + 1;
            ++i;
        }
    }
    return npos;
}

// Past the markup at `at` that holds no elements; `at` itself when the
// markup there is a tag.
std::size_t past_skipped(std::string_view text, std::size_t at) {
    if (at + 1 < text.size() && text[at + 1] != '!' && text[at + 1] != '?') return at;
    const std::string_view rest = text.substr(at);
    if (rest.starts_with("<!--")) return past(text, "-->", at + 4);
    if (rest.starts_with("<![CDATA[")) return past(text, "]]>", at + 9);
    if (rest.starts_with("<!DOCTYPE")) return past_doctype(text, at + 9);
    if (rest.starts_with("<?")) return past(text, "?>", at + 2);
    return at;
}

bool ends_name(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>' || c == '<';
}

// The offset of the character that ends a tag's name; the text's size when
// none does.
std::size_t name_end_of(std::string_view text, std::size_t from) {
    while (from < text.size() && !ends_name(text[from])) ++from;
    return from;
}

}  // namespace

std::vector<std::size_t> first_elements(std::string_view text, std::span<const std::string_view> names) {
    std::vector<std::size_t> found(names.size(), npos);
    std::unordered_map<std::string_view, std::size_t> wanted;
    for (std::size_t i = 0; i < names.size(); ++i) wanted.try_emplace(names[i], i);
    std::size_t left = wanted.size();
    for (std::size_t at = text.find('<'); at != npos && left > 0; at = text.find('<', at + 1)) {
        const std::size_t skipped = past_skipped(text, at);
        if (skipped == npos) break;
        if (skipped != at) {
            at = skipped - 1;
            continue;
        }
        const std::size_t name_end = name_end_of(text, at + 1);
        if (name_end == text.size() || text[name_end] != ' ') continue;
        const auto match = wanted.find(text.substr(at + 1, name_end - at - 1));
        if (match == wanted.end() || found[match->second] != npos) continue;
        found[match->second] = at;
        --left;
    }
    for (std::size_t i = 0; i < names.size(); ++i) found[i] = found[wanted.at(names[i])];
    return found;
}

}  // namespace norvik::gtaxml
