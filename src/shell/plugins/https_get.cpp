/*
 * Fetches an HTTPS URL with libcurl and streams the body into a caller's sink under size, stall
 * and time limits. https_get_to sets up one easy handle. Its write callback counts bytes and feeds
 * the sink, and its progress callback, installed only when a time limit is set, enforces the
 * deadline. Both callbacks record in one shared Transfer why they aborted, and after
 * curl_easy_perform that record picks the error text. https_get makes the same call with a sink
 * that gathers the body in memory.
 */
#include "shell/plugins/https_get.hpp"

#include "base/failure.hpp"
#include "platform/platform.hpp"
#include "shell/plugins/updater_build_settings.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace norvik::plugins {

namespace {

using Clock = std::chrono::steady_clock;

struct EasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

// State shared by write_body and check_time for one transfer. It lives on the stack of
// https_get_to for the duration of curl_easy_perform.
struct Transfer {
    const BodySink* sink = nullptr;
    std::size_t received = 0;
    std::size_t limit = 0;
    bool too_large = false;
    std::string sink_error;
    // The time limit.
    Clock::time_point started = Clock::now();
    // The fixed part of the time allowance. slowest_rate adds more in proportion to the size.
    std::chrono::milliseconds base{0};
    std::size_t slowest_rate = 0;
    // The last allowance computed, kept for the timeout message.
    std::chrono::milliseconds allowed{0};
    bool too_slow = false;
};

std::size_t write_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    // Bytes are counted before they reach the sink, so the sink never receives more than limit
    // bytes. For example, with limit 100 and 80 received, a 30-byte chunk is refused. Returning a
    // short count makes curl stop the transfer.
    if (transfer->received + n > transfer->limit) {
        transfer->too_large = true;
        return 0;  // aborts the transfer
    }
    // The sink's message is kept so that it replaces curl's generic write error.
    if (auto taken = (*transfer->sink)(std::string_view(data, n)); !taken) {
        transfer->sink_error = taken.error();
        return 0;
    }
    transfer->received += n;
    return n;
}

// Called by curl at least once a second while the transfer runs.
int check_time(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* transfer = static_cast<Transfer*>(user);
    std::chrono::milliseconds allowed = transfer->base;
    if (transfer->slowest_rate > 0) {
        // The size is the larger of the announced total and the bytes received so far. curl
        // reports a total of 0 while it is unknown.
        const auto size = static_cast<std::uint64_t>(std::max<curl_off_t>({total, now, 0}));
        // For example, base 10 s, rate 100000 B/s and 5000000 bytes give 5000000 * 1000 / 100000 =
        // 50000 ms, so 60 s in all.
        allowed += std::chrono::milliseconds(size * 1000 / transfer->slowest_rate);
    }
    transfer->allowed = allowed;
    if (Clock::now() - transfer->started <= allowed) return 0;
    transfer->too_slow = true;
    return 1;  // aborts the transfer
}

std::expected<void, std::string> init_curl() {
    // call_once runs curl_global_init a single time even when several threads fetch at once. Its
    // result is kept, so every later call reports the same failure.
    static std::once_flag once;
    static CURLcode rc = CURLE_OK;
    std::call_once(once, [] { rc = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (rc != CURLE_OK) return std::unexpected(std::string("the HTTP client could not start: ") + curl_easy_strerror(rc));
    return {};
}

std::string seconds_text(std::chrono::milliseconds ms) {
    // Only tenths are shown, truncated: 12345 ms prints "12.3 s".
    return std::to_string(ms.count() / 1000) + "." + std::to_string(ms.count() % 1000 / 100) + " s";
}

}  // namespace

std::expected<long, std::string> https_get_to(const std::string& url, const HttpsGetOptions& options,
                                              const BodySink& sink) {
    NORVIK_TRY(init_curl());
    std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl) return std::unexpected(std::string("the HTTP client could not start"));
    CURL* c = curl.get();

    Transfer transfer;
    transfer.sink = &sink;
    transfer.limit = options.max_body_bytes;
    transfer.base = options.time_limit;
    transfer.slowest_rate = options.slowest_bytes_per_second;
    // A zero time limit leaves the progress callback off, so slowest_bytes_per_second then has no
    // effect.
    const bool time_limited = options.time_limit.count() > 0;
    char error[CURL_ERROR_SIZE] = {};
    const std::string user_agent = std::string("Norvik/") + build::installed_version;
    const std::string ca_file = options.extra_ca_file.string();
    // The extra CA file is used only when the platform reports a file at that path. Otherwise it
    // is ignored without an error.
    const bool use_ca =
        !ca_file.empty() && platform::target_kind(options.extra_ca_file) == platform::PathKind::file;

    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    // Both the first request and each redirect are restricted to https, so a redirect to http
    // fails the fetch.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // This sets a floor: TLS 1.2 or newer.
    curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    if (use_ca) curl_easy_setopt(c, CURLOPT_CAINFO, ca_file.c_str());  // the system's folder stays in use
    // Stops curl from using signals for its timeouts in a threaded process.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, options.connect_timeout_seconds);
    // Together with the next option: a transfer that averages under 1 byte a second for
    // stall_timeout_seconds is ended by curl.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, options.stall_timeout_seconds);
    // Lets curl refuse early when the server announces a larger size. write_body still checks
    // bodies whose size is not announced.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.max_body_bytes));
    curl_easy_setopt(c, CURLOPT_USERAGENT, user_agent.c_str());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, write_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    if (time_limited) {
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, check_time);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    }
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);

    const CURLcode rc = curl_easy_perform(c);
    // Size is checked first, because an oversize body also surfaces from curl as a failed write.
    if (transfer.too_large || rc == CURLE_FILESIZE_EXCEEDED) {
        return std::unexpected("the answer from " + url + " is larger than " +
                               std::to_string(options.max_body_bytes) + " bytes");
    }
    if (transfer.too_slow) {
        return std::unexpected("could not fetch " + url + ": it took longer than " +
                               seconds_text(transfer.allowed));
    }
    // The sink's own message is passed on unchanged.
    if (!transfer.sink_error.empty()) return std::unexpected(transfer.sink_error);
    if (rc != CURLE_OK) {
        // curl's error buffer holds more specific text than curl_easy_strerror when it has been
        // filled.
        const std::string detail = error[0] != '\0' ? error : curl_easy_strerror(rc);
        return std::unexpected("could not fetch " + url + ": " + detail);
    }
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    // Every HTTP status, including 404 or 500, is returned as success, and the caller judges it.
    return status;
}

std::expected<HttpsResponse, std::string> https_get(const std::string& url, const HttpsGetOptions& options) {
    HttpsResponse response;
    // The sink captures response by reference. This holds because https_get_to uses the sink only
    // before it returns.
    const BodySink keep = [&](std::string_view bytes) -> std::expected<void, std::string> {
        response.body.append(bytes);
        return {};
    };
    auto status = https_get_to(url, options, keep);
    if (!status) return failure_of(status);
    response.status = *status;
    return response;
}

}  // namespace norvik::plugins
