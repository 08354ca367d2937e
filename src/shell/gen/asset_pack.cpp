#include "shell/gen/asset_pack.hpp"

#include "base/failure.hpp"
#include "shell/brotli_codec.hpp"
#include "shell/csp_token.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>

namespace norvik::shell::gen {

namespace fs = std::filesystem;

namespace {

std::string lower(std::string s) {
    std::ranges::transform(s, s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::expected<std::vector<std::uint8_t>, std::string> read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::unexpected("cannot read " + file.string());
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::unexpected("cannot read " + file.string());
    return bytes;
}

int group_of(const PackedAsset& a) { return a.is_html ? 0 : a.is_script ? 1 : 2; }

std::span<const std::uint8_t> as_bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::expected<PackedAsset, std::string> pack_file(const fs::path& folder, const fs::path& file) {
    auto bytes = read_bytes(file);
    if (!bytes) return failure_of(bytes);
    PackedAsset a;
    a.path = "/" + file.lexically_relative(folder).generic_string();
    const auto ext = lower(file.extension().string());
    a.is_script = ext == ".js" || ext == ".mjs";
    a.is_html = ext == ".html" || ext == ".htm";
    if (a.is_script) a.script_token = sha256_csp_token(*bytes);
    if (a.is_html) {
        const std::string text(bytes->begin(), bytes->end());
        for (const auto& script : inline_scripts(text)) a.inline_tokens.push_back(sha256_csp_token(as_bytes(script)));
    }
    auto compressed = brotli_compress(*bytes);
    if (!compressed) return std::unexpected(a.path + ": " + compressed.error());
    a.compressed = std::move(*compressed);
    return a;
}

std::string escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

void write_bytes(std::ostringstream& out, const std::vector<std::uint8_t>& bytes) {
    static constexpr char hex[] = "0123456789abcdef";
    for (size_t i = 0; i < bytes.size(); ++i) {
        out << (i % 24 == 0 ? "\n    " : " ") << "0x" << hex[bytes[i] >> 4] << hex[bytes[i] & 15] << ',';
    }
    out << '\n';
}

}  // namespace

std::vector<std::string> inline_scripts(const std::string& html) {
    std::vector<std::string> scripts;
    const std::string low = lower(html);
    size_t pos = 0;
    while ((pos = low.find("<script", pos)) != std::string::npos) {
        const size_t tag_end = low.find('>', pos);
        if (tag_end == std::string::npos) break;
        const std::string tag = low.substr(pos, tag_end - pos);
        const size_t close = low.find("</script", tag_end);
        if (close == std::string::npos) break;
        const bool has_src = tag.find(" src=") != std::string::npos || tag.find("\tsrc=") != std::string::npos ||
                             tag.find("\nsrc=") != std::string::npos;
        if (!has_src) scripts.push_back(html.substr(tag_end + 1, close - tag_end - 1));
        pos = close;
    }
    return scripts;
}

std::expected<std::vector<PackedAsset>, std::string> pack_folder(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return std::unexpected("not a folder: " + folder.string());
    std::vector<PackedAsset> assets;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        auto asset = pack_file(folder, it->path());
        if (!asset) return failure_of(asset);
        assets.push_back(std::move(*asset));
    }
    if (ec) return std::unexpected("cannot list " + folder.string() + ": " + ec.message());
    std::ranges::sort(assets, [](const PackedAsset& a, const PackedAsset& b) {
        return std::pair(group_of(a), a.path) < std::pair(group_of(b), b.path);
    });
    return assets;
}

std::string table_source(const std::vector<PackedAsset>& assets) {
    std::ostringstream out;
    out << "// Generated from the page's build output. Do not edit.\n"
           "#include \"shell/asset_table.hpp\"\n\n"
           "namespace norvik::shell {\n\nnamespace {\n\n";
    for (size_t i = 0; i < assets.size(); ++i) {
        out << "constexpr std::uint8_t data_" << i << "[] = {";
        write_bytes(out, assets[i].compressed);
        out << "};\n\n";
    }
    out << "constexpr AssetEntry entries[] = {\n";
    for (size_t i = 0; i < assets.size(); ++i) {
        out << "    {\"" << escaped(assets[i].path) << "\", {data_" << i << ", sizeof data_" << i << "}},\n";
    }
    out << "};\n\nconstexpr CspHashEntry global_hashes[] = {\n";
    size_t scripts = 0;
    for (const auto& a : assets) {
        if (!a.is_script) continue;
        out << "    {CspKind::script, \"" << a.script_token << "\"},\n";
        ++scripts;
    }
    if (scripts == 0) out << "    {CspKind::script, \"\"},\n";
    out << "};\nconstexpr size_t global_count = " << scripts << ";\n\n";
    std::ostringstream pages;
    for (size_t i = 0; i < assets.size(); ++i) {
        if (!assets[i].is_html) continue;
        out << "constexpr CspHashEntry page_" << i << "[] = {\n";
        for (const auto& t : assets[i].inline_tokens) out << "    {CspKind::script, \"" << t << "\"},\n";
        if (assets[i].inline_tokens.empty()) out << "    {CspKind::script, \"\"},\n";
        out << "};\n";
        pages << "    {\"" << escaped(assets[i].path) << "\", std::span(page_" << i << ", "
              << assets[i].inline_tokens.size() << ")},\n";
    }
    const auto page_count = std::ranges::count_if(assets, [](const PackedAsset& a) { return a.is_html; });
    const std::string page_rows = page_count == 0 ? std::string("    {\"\", {}},\n") : pages.str();
    out << "\nconstexpr PageCspHashes pages[] = {\n" << page_rows << "};\n"
        << "constexpr size_t page_count = " << page_count << ";\n\n}  // namespace\n\n"
           "std::span<const AssetEntry> asset_table() { return entries; }\n"
           "std::span<const CspHashEntry> global_csp_hashes() { return std::span(global_hashes, global_count); }\n"
           "std::span<const PageCspHashes> page_csp_hashes() { return std::span(pages, page_count); }\n\n"
           "}  // namespace norvik::shell\n";
    return out.str();
}

}  // namespace norvik::shell::gen
