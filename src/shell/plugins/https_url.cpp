/*
 * Turns text into an HttpsUrl only after a run of checks, cheapest first: the scheme, the byte
 * range, the authority as written, backslashes, then libcurl's own parse, whose user, password and
 * host are checked again. The parsed address lives in a CURLU handle owned by a unique_ptr, and
 * each part read from it is copied out of curl's allocation. Every refusal quotes at most the
 * first 200 characters of the input.
 */
#include "shell/plugins/https_url.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

namespace norvik::plugins {

namespace {

struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// Owns a string that curl allocated and frees it on every return path of url_part.
struct CurlText {
    char* p = nullptr;
    ~CurlText() { curl_free(p); }
};

// The part, or nothing when the address has none.
std::expected<std::string, CURLUcode> url_part(CURLU* url, CURLUPart part) {
    CurlText value;
    // curl reports a part the address lacks, such as a missing query, as an error code, so absence
    // comes back as the unexpected branch.
    const CURLUcode rc = curl_url_get(url, part, &value.p, 0);
    if (rc != CURLUE_OK) return std::unexpected(rc);
    return std::string(value.p);
}

// Space and every byte below it are refused, and so is DEL; bytes from 0x80 up pass.
bool is_plain(unsigned char c) { return c > 0x20 && c != 0x7f; }

}  // namespace

std::expected<HttpsUrl, std::string> parse_https_url(std::string_view text) {
    const std::string quoted = "\"" + std::string(text.substr(0, 200)) + "\"";
    if (!text.starts_with("https://")) return std::unexpected("not an https address: " + quoted);
    if (!std::all_of(text.begin(), text.end(), [](char c) { return is_plain(static_cast<unsigned char>(c)); })) {
        return std::unexpected("the address holds whitespace or control characters: " + quoted);
    }
    // The authority as written: curl would read "https:///x" as host "x".
    const std::string_view authority = text.substr(8, text.substr(8).find_first_of("/?#"));
    if (authority.empty()) return std::unexpected("the address has no host: " + quoted);
    if (authority.find('@') != std::string_view::npos) {
        return std::unexpected("the address must not carry a user name or password: " + quoted);
    }
    if (text.find('\\') != std::string_view::npos) return std::unexpected("the address holds a backslash: " + quoted);
    std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url) return std::unexpected(std::string("out of memory"));
    const std::string copy(text);
    if (curl_url_set(url.get(), CURLUPART_URL, copy.c_str(), 0) != CURLUE_OK) {
        return std::unexpected("not a valid address: " + quoted);
    }
    // Checked a second time on curl's reading of the address, so credentials that the raw
    // authority test did not catch are refused too.
    if (url_part(url.get(), CURLUPART_USER) || url_part(url.get(), CURLUPART_PASSWORD)) {
        return std::unexpected("the address must not carry a user name or password: " + quoted);
    }
    const auto host = url_part(url.get(), CURLUPART_HOST);
    if (!host || host->empty()) return std::unexpected("the address has no host: " + quoted);

    HttpsUrl out;
    out.text = copy;
    out.host = *host;
    // An address that curl reads with no path part stands as "/" here.
    out.path = url_part(url.get(), CURLUPART_PATH).value_or("/");
    out.has_query = url_part(url.get(), CURLUPART_QUERY).has_value();
    out.has_fragment = url_part(url.get(), CURLUPART_FRAGMENT).has_value();
    return out;
}

}  // namespace norvik::plugins
