#pragma once
// One HTTPS GET with libcurl: TLS verified against the system's authorities
// (and, in test builds, one extra authority), https only, redirects too.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>

namespace norvik::plugins {

struct HttpsGetOptions {
    std::filesystem::path extra_ca_file;  // trusted besides the system's; unused when empty or missing
    std::size_t max_body_bytes = 1 << 20;
    long connect_timeout_seconds = 30;
    // The transfer is abandoned when it moves less than one byte per second
    // for this long.
    long stall_timeout_seconds = 60;
};

struct HttpsResponse {
    long status = 0;
    std::string body;
};

// Any HTTP status is a response; failing to connect, to verify the server or
// to read the whole body within the limits is an error.
std::expected<HttpsResponse, std::string> https_get(const std::string& url, const HttpsGetOptions& options);

}  // namespace norvik::plugins
