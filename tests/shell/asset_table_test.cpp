// The embedded page as generated from web/dist: lookups, tokens and the
// policy served with the document.

#include "shell/app_config.hpp"
#include "shell/asset_server.hpp"
#include "shell/asset_table.hpp"
#include "shell/csp_token.hpp"
#include "support/test_machine.hpp"

#include <gtest/gtest.h>

#include <string>

namespace norvik::shell {
namespace {

// Hashed file names from the built web/dist output. The table test checks them exactly, so a
// rebuild that renames the files needs these updated.
constexpr const char* script_path = "/assets/index-DHR4XD-n.js";
constexpr const char* style_path = "/assets/index-CWrNc4nB.css";

// Reads a built file from the source tree. The served path's leading slash is dropped to join it
// under web/dist.
std::string dist_file(const std::string& path) { return test::read_file(test::source_dir() / "web/dist" / path.substr(1)); }

// Serves a path with the configured policy and returns its bytes as text. A failed serve is
// recorded by EXPECT_TRUE and yields an empty string.
std::string served_text(std::string_view path) {
    auto served = serve_asset(path, csp);
    EXPECT_TRUE(served.has_value());
    return served ? std::string(served->bytes.begin(), served->bytes.end()) : std::string();
}

TEST(AssetTable, HoldsExactlyThePageFilesInOrder) {
    const auto table = asset_table();
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].path, "/index.html");
    EXPECT_EQ(table[1].path, script_path);
    EXPECT_EQ(table[2].path, style_path);
}

// Any request that is not an exact table path is answered with index.html as text/html. This
// includes a case change, a lowercased hash name, a trailing slash, a missing leading slash and
// the empty path. Only HTML answers carry a policy.
TEST(AssetTable, ServesEachFileAsBuiltAndTheDocumentForEverythingElse) {
    const std::string document = dist_file("/index.html");
    struct Case {
        std::string request;
        std::string expected_file;
        std::string content_type;
    };
    const Case cases[] = {
        {"/index.html", "/index.html", "text/html"},
        {script_path, script_path, "text/javascript"},
        {style_path, style_path, "text/css"},
        {"/", "/index.html", "text/html"},
        {"", "/index.html", "text/html"},
        {"/nothing-here.js", "/index.html", "text/html"},
        {"/INDEX.HTML", "/index.html", "text/html"},
        {"/assets/index-dhr4xd-n.js", "/index.html", "text/html"},
        {"/index.html/", "/index.html", "text/html"},
        {"index.html", "/index.html", "text/html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        const auto served = serve_asset(c.request, csp);
        ASSERT_TRUE(served.has_value());
        EXPECT_EQ(served->path, c.expected_file);
        EXPECT_EQ(std::string(served->bytes.begin(), served->bytes.end()), dist_file(c.expected_file));
        EXPECT_EQ(served->content_type, c.content_type);
        EXPECT_EQ(served->csp.has_value(), c.content_type == "text/html");
    }
}

// find_asset, unlike serve_asset, has no fallback. Every near miss, including a trailing space or
// the folder /assets/, returns null.
TEST(AssetTable, LookupIsByExactPathOnly) {
    EXPECT_NE(find_asset("/index.html"), nullptr);
    for (const char* miss : {"/Index.html", "/index.htm", "index.html", "/", "", "/assets/", "/index.html "}) {
        EXPECT_EQ(find_asset(miss), nullptr) << miss;
    }
}

// Exactly one global hash, and it is for a script.
TEST(AssetTable, ScriptTokenIsTheHashOfTheServedScript) {
    const auto global = global_csp_hashes();
    ASSERT_EQ(global.size(), 1u);
    EXPECT_EQ(global[0].kind, CspKind::script);
    const std::string script = served_text(script_path);
    ASSERT_FALSE(script.empty());
    const std::string token = sha256_csp_token({reinterpret_cast<const std::uint8_t*>(script.data()), script.size()});
    EXPECT_EQ(global[0].token, token);
    // 53 is 8 for "'sha256-", 44 for the base64 of a 32-byte digest and 1 for the closing quote.
    // That base64 ends in one '=' pad, hence the "='" ending.
    EXPECT_EQ(global[0].token.size(), 53u);
    EXPECT_TRUE(token.starts_with("'sha256-") && token.ends_with("='"));
}

// The document's row exists but lists no hashes. The single entry from csp_hashes_for matches the
// count of global_csp_hashes.
TEST(AssetTable, DocumentHasAnEmptyRowOfItsOwn) {
    const auto pages = page_csp_hashes();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].path, "/index.html");
    EXPECT_TRUE(pages[0].hashes.empty());
    EXPECT_EQ(csp_hashes_for("/index.html").size(), 1u);
}

TEST(ServedPolicy, KeepsEveryDirectiveAndAdmitsTheScript) {
    // "/" falls back to the document, so it is served with the policy.
    const auto served = serve_asset("/", csp);
    ASSERT_TRUE(served && served->csp);
    const std::string& policy = *served->csp;
    for (const char* directive : {"default-src 'self'", "style-src 'self' 'unsafe-inline'",
                                  "connect-src ipc: http://ipc.localhost"}) {
        EXPECT_NE(policy.find(directive), std::string::npos) << directive << " in " << policy;
    }
    // The script token must follow 'self' directly inside script-src.
    EXPECT_NE(policy.find("script-src 'self' " + std::string(global_csp_hashes()[0].token)), std::string::npos)
        << policy;
}

// With no hashes, the policy is returned as given. Script hashes with no script-src add
// "script-src 'self'" followed by the tokens. An existing directive gets the tokens appended after
// its own sources. Style hashes go into style-src. Surrounding blanks and empty directives are
// dropped, and a repeated token is written once.
TEST(ServedPolicy, MergesTokensIntoTheirDirectives) {
    const CspHashEntry a{CspKind::script, "'sha256-a'"};
    const CspHashEntry b{CspKind::script, "'sha256-b'"};
    const CspHashEntry s{CspKind::style, "'sha256-s'"};
    struct Case {
        std::string policy;
        std::vector<CspHashEntry> hashes;
        std::string expected;
    };
    const Case cases[] = {
        {"default-src 'self'", {}, "default-src 'self'"},
        {"default-src 'self'", {a, b}, "default-src 'self'; script-src 'self' 'sha256-a' 'sha256-b'"},
        {"default-src 'self'; script-src 'self' x:", {a}, "default-src 'self'; script-src 'self' x: 'sha256-a'"},
        {"style-src 'self' 'unsafe-inline'", {s}, "style-src 'self' 'unsafe-inline' 'sha256-s'"},
        {" default-src 'self' ;;", {a, a}, "default-src 'self'; script-src 'self' 'sha256-a'"},
    };
    for (const auto& c : cases) EXPECT_EQ(page_policy(c.policy, c.hashes), c.expected) << c.policy;
}

}  // namespace
}  // namespace norvik::shell
