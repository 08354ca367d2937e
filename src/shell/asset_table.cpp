/*
 * Looks up and decodes the generated asset tables. Paths are found by a linear exact match, bytes
 * are Brotli-decompressed on every call, and a page's policy hashes are the global list followed
 * by its page entries.
 */
#include "shell/asset_table.hpp"

#include "shell/brotli_codec.hpp"

namespace norvik::shell {

const AssetEntry* find_asset(std::string_view path) {
    for (const auto& entry : asset_table()) {
        if (entry.path == path) return &entry;
    }
    return nullptr;
}

std::optional<std::vector<std::uint8_t>> asset_bytes(const AssetEntry& entry) {
    auto bytes = brotli_decompress(entry.data);
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

std::vector<CspHashEntry> csp_hashes_for(std::string_view page_path) {
    const auto global = global_csp_hashes();
    std::vector<CspHashEntry> out(global.begin(), global.end());
    for (const auto& page : page_csp_hashes()) {
        // Every matching page record is appended, so a path listed twice contributes both lists.
        if (page.path == page_path) out.insert(out.end(), page.hashes.begin(), page.hashes.end());
    }
    return out;
}

}  // namespace norvik::shell
