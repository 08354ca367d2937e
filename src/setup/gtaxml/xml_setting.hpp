#pragma once
// Edits one setting of GTA V's settings.xml as plain text: the value
// attribute of the first element named by the key. Everything else stays
// byte for byte.

#include <string>
#include <string_view>

namespace norvik::gtaxml {

struct XmlEdit {
    std::string text;
    bool changed = false;  // the old value differed from the new one
};

// Finds the first "<KEY " outside "<!-- ... -->" comments and, inside that tag (up to its first '>'), the
// first value="...": replaces what stands between the quotes. When the tag
// has no such attribute, or its closing quote lies beyond the tag's '>', the
// text comes back unchanged.
XmlEdit xml_set_setting(std::string_view text, std::string_view key, std::string_view value);

}  // namespace norvik::gtaxml
