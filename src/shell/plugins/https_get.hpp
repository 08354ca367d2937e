#pragma once
// HTTPS GETs with libcurl: TLS verified against the system's authorities
// (and, in test builds, one extra authority), https only, redirects too.

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace norvik::plugins {

struct HttpsGetOptions {
    std::filesystem::path extra_ca_file;  // trusted besides the system's; unused when empty or missing
    std::size_t max_body_bytes = 1 << 20;
    long connect_timeout_seconds = 30;
    // The transfer is abandoned when it moves less than one byte per second
    // for this long.
    long stall_timeout_seconds = 60;
    // The whole transfer must end within this time (none when zero)...
    std::chrono::milliseconds time_limit{0};
    // ...plus, when set, the time the body's size (as announced, or as
    // received so far) takes at this many bytes a second.
    std::size_t slowest_bytes_per_second = 0;
};

struct HttpsResponse {
    long status = 0;
    std::string body;
};

// Receives the body piece by piece; a failure ends the transfer with it.
using BodySink = std::function<std::expected<void, std::string>(std::string_view bytes)>;

// Any HTTP status is a response; failing to connect, to verify the server or
// to read the whole body within the limits is an error.
std::expected<HttpsResponse, std::string> https_get(const std::string& url, const HttpsGetOptions& options);

// https_get that hands the body to `sink` instead of keeping it; returns the
// HTTP status.
std::expected<long, std::string> https_get_to(const std::string& url, const HttpsGetOptions& options,
                                              const BodySink& sink);

}  // namespace norvik::plugins
