#pragma once
// The embedded page: its files compressed with Brotli, and the script hashes
// that the served policy admits. The data is generated at build time from
// the page's build output.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace norvik::shell {

struct AssetEntry {
    std::string_view path;                 // "/index.html", "/assets/..."
    std::span<const std::uint8_t> data;    // Brotli-compressed bytes
};

enum class CspKind { script, style };

struct CspHashEntry {
    CspKind kind;
    std::string_view token;  // "'sha256-<Base64>'"
};

struct PageCspHashes {
    std::string_view path;
    std::span<const CspHashEntry> hashes;
};

// Generated tables.
std::span<const AssetEntry> asset_table();
std::span<const CspHashEntry> global_csp_hashes();
std::span<const PageCspHashes> page_csp_hashes();

// The entry at exactly this path (byte for byte), if any.
const AssetEntry* find_asset(std::string_view path);

// The entry's served bytes, or the decoder's error.
std::optional<std::vector<std::uint8_t>> asset_bytes(const AssetEntry& entry);

// For an HTML page: the global hashes, then the page's own.
std::vector<CspHashEntry> csp_hashes_for(std::string_view page_path);

}  // namespace norvik::shell
