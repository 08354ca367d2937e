#pragma once
// Patterns of the permission grant, e.g. "https://*" for URL scopes or a
// window label: "*" stands for any run of characters, everything else
// matches itself.

#include <string_view>

namespace norvik::plugins {

bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace norvik::plugins
