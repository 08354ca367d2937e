#include "shell/plugins/https_get.hpp"

#include "shell/plugins/updater_build_settings.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace norvik::plugins {

namespace {

struct EasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

struct Sink {
    std::string body;
    std::size_t limit = 0;
    bool too_large = false;
};

std::size_t write_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const std::size_t n = size * count;
    if (sink->body.size() + n > sink->limit) {
        sink->too_large = true;
        return 0;  // aborts the transfer
    }
    sink->body.append(data, n);
    return n;
}

std::expected<void, std::string> init_curl() {
    static std::once_flag once;
    static CURLcode rc = CURLE_OK;
    std::call_once(once, [] { rc = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (rc != CURLE_OK) return std::unexpected(std::string("the HTTP client could not start: ") + curl_easy_strerror(rc));
    return {};
}

}  // namespace

std::expected<HttpsResponse, std::string> https_get(const std::string& url, const HttpsGetOptions& options) {
    if (auto ready = init_curl(); !ready) return std::unexpected(ready.error());
    std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl) return std::unexpected(std::string("the HTTP client could not start"));
    CURL* c = curl.get();

    Sink sink;
    sink.limit = options.max_body_bytes;
    char error[CURL_ERROR_SIZE] = {};
    const std::string user_agent = std::string("Norvik/") + build::installed_version;
    const std::string ca_file = options.extra_ca_file.string();
    std::error_code ec;
    const bool use_ca = !ca_file.empty() && std::filesystem::is_regular_file(options.extra_ca_file, ec);

    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    if (use_ca) curl_easy_setopt(c, CURLOPT_CAINFO, ca_file.c_str());  // the system's folder stays in use
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, options.connect_timeout_seconds);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, options.stall_timeout_seconds);
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.max_body_bytes));
    curl_easy_setopt(c, CURLOPT_USERAGENT, user_agent.c_str());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, write_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);

    const CURLcode rc = curl_easy_perform(c);
    if (sink.too_large || rc == CURLE_FILESIZE_EXCEEDED) {
        return std::unexpected("the answer from " + url + " is larger than " +
                               std::to_string(options.max_body_bytes) + " bytes");
    }
    if (rc != CURLE_OK) {
        const std::string detail = error[0] != '\0' ? error : curl_easy_strerror(rc);
        return std::unexpected("could not fetch " + url + ": " + detail);
    }
    HttpsResponse response;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
    response.body = std::move(sink.body);
    return response;
}

}  // namespace norvik::plugins
