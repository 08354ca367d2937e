#include "setup/gtaxml/xml_setting.hpp"

#include "setup/gtaxml/xml_scan.hpp"

#include <algorithm>
#include <map>
#include <optional>

namespace norvik::gtaxml {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// Where a tag's value stands: [begin, end) of the text between its quotes.
struct ValueSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool is_quote(char c) { return c == '"' || c == '\''; }

bool ends_attribute_name(char c) {
    return is_space(c) || is_quote(c) || c == '=' || c == '>' || c == '/' || c == '<';
}

std::size_t past_space(std::string_view text, std::size_t at) {
    while (at < text.size() && is_space(text[at])) ++at;
    return at;
}

// The span of the attribute named value in a tag whose attributes begin at
// `at`. The tag is read whole, one attribute after the other (a whole name,
// an equals sign, a value in double or single quotes) up to its '>' or
// "/>": a tag that does not read so is left alone, since a value with a '<'
// in it or without its closing quote would reach into the next tags.
std::optional<ValueSpan> value_attribute(std::string_view text, std::size_t at) {
    std::optional<ValueSpan> found;
    for (;;) {
        at = past_space(text, at);
        if (text.substr(at).starts_with('>') || text.substr(at).starts_with("/>")) return found;
        const std::size_t name_begin = at;
        while (at < text.size() && !ends_attribute_name(text[at])) ++at;
        if (at == name_begin) return std::nullopt;
        const std::string_view name = text.substr(name_begin, at - name_begin);

        at = past_space(text, at);
        if (at == text.size() || text[at] != '=') return std::nullopt;
        at = past_space(text, at + 1);
        if (at == text.size() || !is_quote(text[at])) return std::nullopt;
        const std::size_t begin = at + 1;
        const char stops[] = {text[at], '<', '\0'};
        const std::size_t end = text.find_first_of(stops, begin);
        if (end == npos || text[end] == '<') return std::nullopt;
        if (name == "value" && !found) found = ValueSpan{begin, end};
        at = end + 1;
    }
}

// The value attribute of the tag "<KEY " at tag_start.
std::optional<ValueSpan> value_span(std::string_view text, std::size_t tag_start) {
    if (tag_start == npos) return std::nullopt;
    return value_attribute(text, text.find(' ', tag_start));
}

struct Replacement {
    ValueSpan span;
    std::string_view value;
};

bool same_lengths(const std::vector<Replacement>& replacements) {
    return std::ranges::all_of(replacements,
                               [](const Replacement& r) { return r.value.size() == r.span.end - r.span.begin; });
}

// The text with each span's bytes replaced: in place when every value is as
// long as what it replaces (the usual case, and no second copy of a big
// file), otherwise built anew in one pass.
std::string with_replacements(std::string text, std::vector<Replacement> replacements) {
    if (same_lengths(replacements)) {
        for (const Replacement& r : replacements) text.replace(r.span.begin, r.value.size(), r.value);
        return text;
    }
    std::ranges::sort(replacements, {}, [](const Replacement& r) { return r.span.begin; });
    std::size_t size = text.size();
    for (const Replacement& r : replacements) size = size - (r.span.end - r.span.begin) + r.value.size();
    std::string result;
    result.reserve(size);
    std::size_t copied = 0;
    const std::string_view whole = text;
    for (const Replacement& r : replacements) {
        result.append(whole.substr(copied, r.span.begin - copied));
        result.append(r.value);
        copied = r.span.end;
    }
    result.append(whole.substr(copied));
    return result;
}

}  // namespace

XmlEdits xml_set_settings(std::string text,
                          std::span<const std::pair<std::string_view, std::string_view>> settings) {
    const std::string_view view = text;  // the spans and old values point into it
    std::vector<std::string_view> keys;
    for (const auto& setting : settings) keys.push_back(setting.first);
    const std::vector<std::size_t> tags = first_elements(view, keys);

    // Per key: its value's place and the value it holds now.
    std::map<std::string_view, Replacement> current;
    XmlEdits edits;
    for (std::size_t i = 0; i < settings.size(); ++i) {
        const auto& [key, value] = settings[i];
        auto held = current.find(key);
        if (held == current.end()) {
            const auto span = value_span(view, tags[i]);
            if (!span) {
                edits.changed.push_back(false);
                continue;
            }
            held = current.emplace(key, Replacement{*span, view.substr(span->begin, span->end - span->begin)}).first;
        }
        edits.changed.push_back(held->second.value != value);
        held->second.value = value;
    }

    std::vector<Replacement> replacements;
    for (const auto& [key, replacement] : current) {
        const ValueSpan span = replacement.span;
        if (view.substr(span.begin, span.end - span.begin) != replacement.value) replacements.push_back(replacement);
    }
    edits.text = with_replacements(std::move(text), std::move(replacements));
    return edits;
}

XmlEdit xml_set_setting(std::string_view text, std::string_view key, std::string_view value) {
    const std::pair<std::string_view, std::string_view> setting{key, value};
    XmlEdits edits = xml_set_settings(std::string(text), std::span(&setting, 1));
    return {std::move(edits.text), edits.changed.front()};
}

}  // namespace norvik::gtaxml
