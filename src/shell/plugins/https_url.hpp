#pragma once
// Checks on the https addresses the plugins use: the update endpoint, the
// package address from the manifest, and the URLs the opener hands on.

#include <expected>
#include <string>
#include <string_view>

namespace norvik::plugins {

struct HttpsUrl {
    std::string text;  // as given
    std::string host;
    std::string path;
    bool has_query = false;
    bool has_fragment = false;
};

// An absolute "https://" address with a host, no user name or password, and
// no whitespace or control characters.
std::expected<HttpsUrl, std::string> parse_https_url(std::string_view text);

}  // namespace norvik::plugins
