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

// Finds the first element tag "<KEY " and in it the attribute named value
// (its whole name, outside the quoted values of other attributes, in double
// or single quotes): replaces what stands between its quotes. The tag must
// read whole as attributes up to its '>' or "/>", each value closed before
// any '<'; when it does not, or holds no such attribute, the text comes back
// unchanged.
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
