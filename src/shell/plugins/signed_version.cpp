/*
 * Reads the version that a package signature's trusted comment vouches for and checks it against
 * the offered and running versions. fields_of splits the comment on blanks and tabs.
 * signed_version picks the single "version:" field and parses it. check_signed_version then
 * compares the result with both versions.
 */
#include "shell/plugins/signed_version.hpp"

#include <optional>
#include <vector>

namespace norvik::plugins {

namespace {

constexpr std::string_view version_key = "version:";

std::vector<std::string_view> fields_of(std::string_view text) {
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (at < text.size()) {
        // Runs of separators yield empty pieces, which are skipped, so "a\t\tb" gives two fields.
        const auto end = text.find_first_of(" \t", at);
        const auto field = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        if (!field.empty()) fields.push_back(field);
        if (end == std::string_view::npos) break;
        at = end + 1;
    }
    return fields;
}

}  // namespace

std::expected<SemVer, std::string> signed_version(std::string_view trusted_comment) {
    std::optional<std::string_view> value;
    for (const auto field : fields_of(trusted_comment)) {
        if (!field.starts_with(version_key)) continue;
        // A second "version:" field is refused even when it repeats the same value.
        if (value) return std::unexpected(std::string("its signature names more than one version"));
        value = field.substr(version_key.size());
    }
    if (!value) return std::unexpected(std::string("its signature names no version"));
    auto version = parse_semver(*value);
    if (!version) {
        return std::unexpected("its signed version \"" + std::string(*value) + "\" is not a version: " +
                               version.error());
    }
    return version;
}

std::expected<void, std::string> check_signed_version(std::string_view trusted_comment, const SemVer& offered,
                                                      const SemVer& running) {
    const auto version = signed_version(trusted_comment);
    if (!version) return std::unexpected(version.error());
    // compare ignores build metadata, so a signed "1.0.0+a" and an offered "1.0.0+b" count as
    // equal.
    if (compare(*version, offered) != std::strong_ordering::equal) {
        return std::unexpected("it is signed as version " + to_string(*version) + ", not the offered " +
                               to_string(offered));
    }
    // The signed version must be strictly newer: one equal to the running version is refused too.
    if (compare(*version, running) != std::strong_ordering::greater) {
        return std::unexpected("its signed version " + to_string(*version) + " is not newer than the running " +
                               to_string(running));
    }
    return {};
}

}  // namespace norvik::plugins
