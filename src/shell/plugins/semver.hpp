#pragma once
// Semantic versions (MAJOR.MINOR.PATCH[-PRERELEASE][+BUILD]) and their
// precedence, as release manifests write them; a leading "v" is allowed.

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace norvik::plugins {

struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> prerelease;  // dot-separated identifiers
    std::string build;                    // ignored by comparisons
};

std::expected<SemVer, std::string> parse_semver(std::string_view text);

// The version without build metadata or leading "v", e.g. "1.2.0-rc.1".
std::string to_string(const SemVer& v);

// Precedence: numbers, then a release above its pre-releases, then the
// pre-release identifiers one by one. Build metadata does not count.
std::strong_ordering compare(const SemVer& a, const SemVer& b);

}  // namespace norvik::plugins
