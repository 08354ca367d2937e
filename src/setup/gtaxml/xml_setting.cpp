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

std::optional<ValueSpan> value_span(std::string_view text, std::size_t tag_start) {
    if (tag_start == npos) return std::nullopt;
    const std::size_t tag_end = text.find('>', tag_start);
    if (tag_end == npos) return std::nullopt;

    constexpr std::string_view attribute = "value=\"";
    const std::string_view tag = text.substr(tag_start, tag_end - tag_start);
    const std::size_t attribute_at = tag.find(attribute);
    if (attribute_at == npos) return std::nullopt;

    const std::size_t begin = tag_start + attribute_at + attribute.size();
    const std::size_t end = text.find('"', begin);
    // A closing quote past the tag's end would make the replacement swallow
    // the text in between: such a tag is left alone.
    if (end == npos || end > tag_end) return std::nullopt;
    return ValueSpan{begin, end};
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
