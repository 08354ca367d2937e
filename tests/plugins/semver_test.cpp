/*
 * Tests parse_semver, to_string and compare against semantic versioning: the parsed parts, the
 * grammar accepted with an optional leading "v", and ordering by precedence.
 */
#include "shell/plugins/semver.hpp"

#include <gtest/gtest.h>

namespace norvik::plugins {
namespace {

TEST(SemVer, ParsesReleaseAndPrereleaseForms) {
    const auto v = parse_semver("v1.22.333-rc.1+build.7");
    ASSERT_TRUE(v) << v.error();
    EXPECT_EQ(v->major, 1u);
    EXPECT_EQ(v->minor, 22u);
    EXPECT_EQ(v->patch, 333u);
    EXPECT_EQ(v->prerelease, (std::vector<std::string>{"rc", "1"}));
    EXPECT_EQ(v->build, "build.7");
    // to_string leaves out both the "v" and the build metadata.
    EXPECT_EQ(to_string(*v), "1.22.333-rc.1");
}

TEST(SemVer, RefusesMalformedVersions) {
    // Refused forms include leading zeros, missing or empty parts, surrounding spaces, an
    // upper-case or doubled "v", an underscore, and a major number one above the 64-bit limit.
    for (const char* text : {"", "v", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "1.2.x", " 1.2.3", "1.2.3 ",
                             "V1.2.3", "vv1.2.3", "1.2.3-", "1.2.3-rc..1", "1.2.3-01", "1.2.3+", "1.2.3-rc_1",
                             "-1.2.3", "+1.2.3", "18446744073709551616.0.0"}) {
        EXPECT_FALSE(parse_semver(text)) << '"' << text << '"';
    }
    // 18446744073709551615 is the largest 64-bit unsigned value, so it parses, while one more is
    // refused above.
    EXPECT_TRUE(parse_semver("18446744073709551615.0.0"));
}

TEST(SemVer, OrdersByPrecedence) {
    // Each version is greater than the one before it.
    const std::vector<std::string> ascending = {
        "0.2.9", "0.3.0-alpha", "0.3.0-alpha.1", "0.3.0-alpha.beta", "0.3.0-beta", "0.3.0-beta.2",
        "0.3.0-beta.11", "0.3.0-rc.1", "0.3.0", "0.3.1", "0.10.0", "1.0.0", "10.0.0",
    };
    for (std::size_t i = 1; i < ascending.size(); ++i) {
        const auto lo = parse_semver(ascending[i - 1]);
        const auto hi = parse_semver(ascending[i]);
        ASSERT_TRUE(lo && hi) << ascending[i - 1] << " " << ascending[i];
        EXPECT_EQ(compare(*lo, *hi), std::strong_ordering::less) << ascending[i - 1] << " < " << ascending[i];
        EXPECT_EQ(compare(*hi, *lo), std::strong_ordering::greater) << ascending[i] << " > " << ascending[i - 1];
    }
    // Build metadata and the "v" play no part in the comparison.
    EXPECT_EQ(compare(*parse_semver("v0.3.0+abc"), *parse_semver("0.3.0")), std::strong_ordering::equal);
}

}  // namespace
}  // namespace norvik::plugins
