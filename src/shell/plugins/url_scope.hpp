#pragma once
// URL scope patterns of the permission grant, e.g. "https://*": "*" stands
// for any run of characters, everything else matches itself.

#include <string_view>

namespace norvik::plugins {

bool url_matches_scope(std::string_view url, std::string_view pattern);

}  // namespace norvik::plugins
