// The asset table generator over a folder of its own.

#include "shell/brotli_codec.hpp"
#include "shell/csp_token.hpp"
#include "shell/gen/asset_pack.hpp"
#include "support/test_machine.hpp"

#include <gtest/gtest.h>

namespace norvik::shell::gen {
namespace {

// Views the string's bytes as uint8_t without copying, for the hash and codec functions that take
// spans. The span is only valid while s lives and is unmodified.
std::span<const std::uint8_t> bytes_of(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(AssetPack, PacksEveryFileWithPathsTokensAndOrder) {
    test::TempDir dir;
    const std::string script = "console.log('x');\n";
    const std::string inline_body = "window.a = 1;";
    // z.css is at the top and app.js two folders down. index.html loads app.js through src and
    // also holds an inline script whose tag is in capitals. empty.txt has no bytes.
    test::write_file(dir.path() / "z.css", "body{}");
    std::filesystem::create_directories(dir.path() / "assets/deep");
    test::write_file(dir.path() / "assets/deep/app.js", script);
    test::write_file(dir.path() / "index.html",
                     "<html><script type=\"module\" src=\"/assets/deep/app.js\"></script>"
                     "<SCRIPT>" + inline_body + "</SCRIPT></html>");
    test::write_file(dir.path() / "empty.txt", "");

    // Expected order: /index.html first, then the rest by path, where /assets/deep/app.js sorts
    // before /empty.txt and /z.css.
    const auto packed = pack_folder(dir.path());
    ASSERT_TRUE(packed.has_value()) << packed.error();
    ASSERT_EQ(packed->size(), 4u);
    EXPECT_EQ((*packed)[0].path, "/index.html");
    EXPECT_EQ((*packed)[1].path, "/assets/deep/app.js");
    EXPECT_EQ((*packed)[2].path, "/empty.txt");
    EXPECT_EQ((*packed)[3].path, "/z.css");

    // The script token hashes the whole file. The document's inline tokens come only from the
    // capitalised SCRIPT body; the src script adds none.
    EXPECT_EQ((*packed)[1].script_token, sha256_csp_token(bytes_of(script)));
    EXPECT_EQ((*packed)[0].inline_tokens, std::vector{sha256_csp_token(bytes_of(inline_body))});
    // A stylesheet gets no script token.
    EXPECT_TRUE((*packed)[3].script_token.empty());
    for (const auto& asset : *packed) {
        // Every entry, including the empty file, must decompress to exactly the bytes on disk.
        // substr(1) drops the leading slash to map the path back into the folder.
        const auto back = brotli_decompress(asset.compressed);
        ASSERT_TRUE(back.has_value()) << asset.path;
        EXPECT_EQ(std::string(back->begin(), back->end()), test::read_file(dir.path() / asset.path.substr(1)));
    }
    // The generated source must quote each path and carry the tokens.
    const std::string source = table_source(*packed);
    EXPECT_NE(source.find("\"/assets/deep/app.js\""), std::string::npos);
    EXPECT_NE(source.find((*packed)[1].script_token), std::string::npos);
}

TEST(AssetPack, FindsOnlyInlineScripts) {
    struct Case {
        std::string html;
        std::vector<std::string> scripts;
    };
    // Any script with src yields nothing, whatever other attributes it has. A script with only
    // defer still counts. An unclosed script tag yields no body.
    const Case cases[] = {
        {"<script src=\"/a.js\"></script>", {}},
        {"<script type=\"module\" crossorigin src=\"/a.js\"></script>", {}},
        {"<script>one()</script><p></p><script defer>two()</script>", {"one()", "two()"}},
        {"<script>", {}},
        {"no scripts", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(inline_scripts(c.html), c.scripts) << c.html;
}

TEST(AssetPack, RefusesAMissingFolder) {
    test::TempDir dir;
    // A folder that does not exist is an error, not an empty table.
    EXPECT_FALSE(pack_folder(dir.path() / "absent").has_value());
}

TEST(Brotli, RejectsDamagedData) {
    // Five thousand identical bytes compress well. Halving the stream cuts it inside its data, and
    // four 0xff bytes do not form a valid stream.
    const std::string text(5000, 'a');
    auto packed = brotli_compress(bytes_of(text));
    ASSERT_TRUE(packed.has_value());
    auto truncated = *packed;
    truncated.resize(truncated.size() / 2);
    EXPECT_FALSE(brotli_decompress(truncated).has_value());
    const std::vector<std::uint8_t> junk = {0xff, 0xff, 0xff, 0xff};
    EXPECT_FALSE(brotli_decompress(junk).has_value());
}

}  // namespace
}  // namespace norvik::shell::gen
