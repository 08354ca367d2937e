#pragma once
// The release manifest latest.json:
// {"version": "v1.2.3", "notes": "...", "pub_date": "...",
//  "platforms": {"linux-x86_64": {"url": "https://...", "signature": "..."}}}

#include "shell/plugins/semver.hpp"

#include <nlohmann/json.hpp>

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvik::plugins {

struct ReleasePackage {
    std::string url;
    std::string signature;  // Base64 of the whole minisign signature file
};

struct ReleaseManifest {
    SemVer version;
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;
    std::map<std::string, ReleasePackage> platforms;
    nlohmann::ordered_json raw;
};

std::expected<ReleaseManifest, std::string> parse_release_manifest(std::string_view text);

struct TargetPackage {
    std::string target;
    ReleasePackage package;
};

// The package of the first target the manifest lists, or an error naming
// the targets looked for.
std::expected<TargetPackage, std::string> package_for(const ReleaseManifest& manifest,
                                                      const std::vector<std::string>& targets);

}  // namespace norvik::plugins
