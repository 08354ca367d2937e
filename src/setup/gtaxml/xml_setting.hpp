#pragma once
// Edits settings of GTA V's settings.xml as plain text: the value attribute
// of the first element named by each key. Everything else stays byte for
// byte. Elements inside comments, CDATA sections and a DOCTYPE are not
// elements and are never edited.

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace norvik::gtaxml {

struct XmlEdit {
    std::string text;
    bool changed = false;  // the old value differed from the new one
};

// Finds the first element tag "<KEY " and, inside that tag (up to its first
// '>'), the first value="...": replaces what stands between the quotes. When
// the tag has no such attribute, or its closing quote lies beyond the tag's
// '>', the text comes back unchanged.
XmlEdit xml_set_setting(std::string_view text, std::string_view key, std::string_view value);

struct XmlEdits {
    std::string text;
    std::vector<bool> changed;  // one per setting, in their order
};

// The settings (key, value) applied in order as by xml_set_setting, in time
// proportional to the text's size: a key given twice ends with its last
// value, and each setting counts as changed against the value before it.
// The text is taken over, so a big file is not copied when it can be edited
// in place.
XmlEdits xml_set_settings(std::string text,
                          std::span<const std::pair<std::string_view, std::string_view>> settings);

}  // namespace norvik::gtaxml
