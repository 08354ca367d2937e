#pragma once
// Builds the embedded asset table from a folder of page files: every file
// compressed, a hash token per script file, and per HTML page the tokens of
// its inline scripts.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace norvik::shell::gen {

struct PackedAsset {
    std::string path;  // relative, "/"-separated, with a leading "/"
    std::vector<std::uint8_t> compressed;
    bool is_script = false;
    bool is_html = false;
    std::string script_token;                 // scripts only
    std::vector<std::string> inline_tokens;   // HTML pages only
};

// Every regular file below `folder`: HTML pages first, then scripts, then the
// rest, each group by path.
std::expected<std::vector<PackedAsset>, std::string> pack_folder(const std::filesystem::path& folder);

// The bodies of the inline <script> elements of an HTML text (those without src).
std::vector<std::string> inline_scripts(const std::string& html);

// The C++ source that defines asset_table(), global_csp_hashes() and page_csp_hashes().
std::string table_source(const std::vector<PackedAsset>& assets);

}  // namespace norvik::shell::gen
