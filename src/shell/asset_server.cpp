/*
 * Answers requests on the application scheme from the embedded asset table. serve_asset looks up
 * the path, falls back to the start page, decompresses the bytes and picks a content type by
 * extension. For HTML it rebuilds the base content security policy: it parses the directives, adds
 * each script or style hash for that page, and joins them back.
 */
#include "shell/asset_server.hpp"


#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace norvik::shell {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

struct Directive {
    std::string name;
    std::string sources;
};

// Splits on ';', trims whitespace, and takes the first space-separated word as the name, e.g. "
// default-src 'self' " gives name default-src with sources 'self'. Empty segments are dropped.
std::vector<Directive> parse_policy(std::string_view csp) {
    std::vector<Directive> out;
    size_t start = 0;
    // Using <= lets a policy with no trailing ';' still handle its last segment. When start
    // reaches the size, the segment is empty and skipped.
    while (start <= csp.size()) {
        const size_t end = std::min(csp.find(';', start), csp.size());
        std::string_view part = csp.substr(start, end - start);
        while (!part.empty() && std::isspace(static_cast<unsigned char>(part.front()))) part.remove_prefix(1);
        while (!part.empty() && std::isspace(static_cast<unsigned char>(part.back()))) part.remove_suffix(1);
        if (!part.empty()) {
            const size_t gap = part.find(' ');
            Directive d{std::string(part.substr(0, gap)), {}};
            if (gap != std::string_view::npos) d.sources = std::string(part.substr(gap + 1));
            out.push_back(std::move(d));
        }
        start = end + 1;
    }
    return out;
}

void add_source(std::vector<Directive>& policy, std::string_view directive, std::string_view token) {
    auto it = std::ranges::find_if(policy, [&](const Directive& d) { return d.name == directive; });
    if (it == policy.end()) {
        // A new directive is seeded with 'self', so adding a hash does not narrow that kind to the
        // hash alone.
        policy.push_back({std::string(directive), "'self'"});
        it = policy.end() - 1;
    }
    // A token already present (even as a substring) is not added again, so a hash in both the
    // global and page lists appears once.
    if (it->sources.find(token) != std::string::npos) return;
    if (!it->sources.empty()) it->sources += ' ';
    it->sources += token;
}

}  // namespace

std::string content_type_for(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> types{{
        {".html", "text/html"},
        {".htm", "text/html"},
        {".js", "text/javascript"},
        {".mjs", "text/javascript"},
        {".css", "text/css"},
        {".json", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".ico", "image/x-icon"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".txt", "text/plain"},
    }};
    // Matching is by suffix and ignores case. e.g. "/A.MJS" lowers to "/a.mjs" and matches ".js"
    // first, which gives the same type.
    const std::string low = lower(path);
    for (const auto& [ext, type] : types) {
        if (low.ends_with(ext)) return std::string(type);
    }
    return "application/octet-stream";
}

std::string page_policy(std::string_view csp, std::span<const CspHashEntry> hashes) {
    auto policy = parse_policy(csp);
    for (const auto& h : hashes) {
        // Empty tokens are skipped so no stray space lands in a directive.
        if (h.token.empty()) continue;
        add_source(policy, h.kind == CspKind::script ? "script-src" : "style-src", h.token);
    }
    std::string out;
    for (const auto& d : policy) {
        if (!out.empty()) out += "; ";
        out += d.name;
        // Directives keep their parsed order, added ones come last, and they are joined by "; ".
        if (!d.sources.empty()) out += ' ' + d.sources;
    }
    return out;
}

std::expected<ServedAsset, std::string> serve_asset(std::string_view path, std::string_view csp) {
    const AssetEntry* entry = find_asset(path);
    // An unknown path is served the start page, reported under that page's path.
    if (entry == nullptr) entry = find_asset(start_page_path);
    if (entry == nullptr) return std::unexpected("the page holds no " + std::string(start_page_path));
    auto bytes = asset_bytes(*entry);
    // The error names the entry served, which can differ from the path asked for.
    if (!bytes) return std::unexpected("the embedded file " + std::string(entry->path) + " is damaged");
    ServedAsset served{std::string(entry->path), std::move(*bytes), content_type_for(entry->path), std::nullopt};
    // Only text/html gets a policy; other types leave csp as nullopt.
    if (served.content_type == "text/html") {
        const auto hashes = csp_hashes_for(entry->path);
        served.csp = page_policy(csp, hashes);
    }
    return served;
}

}  // namespace norvik::shell
