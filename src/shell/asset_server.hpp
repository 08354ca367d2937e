#pragma once
// What the application scheme answers for a path: the embedded file, its
// content type and, for an HTML page, the content security policy.

#include "shell/asset_table.hpp"

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace norvik::shell {

struct ServedAsset {
    std::string path;  // the entry served (the document for an unknown path)
    std::vector<std::uint8_t> bytes;
    std::string content_type;
    std::optional<std::string> csp;  // HTML pages only
};

inline constexpr std::string_view start_page_path = "/index.html";

// A path with no entry gets the start page.
std::expected<ServedAsset, std::string> serve_asset(std::string_view path, std::string_view csp);

std::string content_type_for(std::string_view path);

// The policy with each token added to the sources of its kind. A directive
// for the kind is created (with 'self') when the policy has none.
std::string page_policy(std::string_view csp, std::span<const CspHashEntry> hashes);

}  // namespace norvik::shell
