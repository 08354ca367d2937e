#pragma once
// The release version that a package's signature vouches for: its trusted
// comment carries one field "version:X.Y.Z" among fields separated by tabs or
// blanks (e.g. "timestamp:1700000000\tversion:0.4.0").

#include "shell/plugins/semver.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace norvik::plugins {

std::expected<SemVer, std::string> signed_version(std::string_view trusted_comment);

// The signed version must be the one offered and newer than the running one.
std::expected<void, std::string> check_signed_version(std::string_view trusted_comment, const SemVer& offered,
                                                      const SemVer& running);

}  // namespace norvik::plugins
