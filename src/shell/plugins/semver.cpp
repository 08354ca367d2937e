/*
 * Parses semantic version strings into SemVer and orders them by precedence. parse_semver cuts off
 * the build part at the first "+", then the pre-release part at the first "-" of what remains, and
 * reads the three core numbers with the dot-splitting and character-checking helpers. compare
 * walks the core numbers, then the pre-release identifiers through compare_identifier. to_string
 * writes back everything but the build part.
 */
#include "shell/plugins/semver.hpp"

#include <algorithm>
#include <charconv>

namespace norvik::plugins {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) {
    return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

bool all_digits(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), is_digit); }

// Empty pieces are kept: "1..2" gives "1", "", "2", a trailing dot adds a final "", and empty
// input gives one empty piece, so callers see every malformed dot.
std::vector<std::string_view> split_dots(std::string_view s) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = s.find('.', start);
        parts.push_back(s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) return parts;
        start = dot + 1;
    }
}

// A numeric part: digits only, no leading zero, fits 64 bits.
std::expected<std::uint64_t, std::string> parse_number(std::string_view s) {
    if (!all_digits(s)) return std::unexpected("not a number: \"" + std::string(s) + "\"");
    // all_digits already refused empty input, so a lone "0" passes while "01" stops here.
    if (s.size() > 1 && s.front() == '0') return std::unexpected("leading zero in \"" + std::string(s) + "\"");
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // from_chars reports out of range for values past the 64-bit limit, e.g.
    // "18446744073709551616", which lands here.
    if (ec != std::errc() || end != s.data() + s.size()) return std::unexpected("number too large: " + std::string(s));
    return value;
}

// numeric_rule is true for pre-release identifiers, where an all-digit identifier such as "01" is
// refused; build identifiers keep such leading zeros.
std::expected<std::vector<std::string>, std::string> parse_identifiers(std::string_view s, bool numeric_rule) {
    std::vector<std::string> ids;
    for (const auto id : split_dots(s)) {
        if (id.empty()) return std::unexpected(std::string("empty identifier"));
        if (!std::all_of(id.begin(), id.end(), is_identifier_char)) {
            return std::unexpected("invalid identifier \"" + std::string(id) + "\"");
        }
        if (numeric_rule && all_digits(id) && id.size() > 1 && id.front() == '0') {
            return std::unexpected("leading zero in \"" + std::string(id) + "\"");
        }
        ids.emplace_back(id);
    }
    return ids;
}

std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
    const bool an = all_digits(a);
    const bool bn = all_digits(b);
    if (an && bn) {
        // Length decides first, so "9" is below "10" because size 1 is below 2; equal lengths then
        // compare digit by digit.
        if (a.size() != b.size()) return a.size() <=> b.size();  // no leading zeros: longer is larger
        return a.compare(b) <=> 0;
    }
    // A numeric identifier ranks below an alphanumeric one, e.g. "1" is below "alpha".
    if (an != bn) return an ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.compare(b) <=> 0;
}

}  // namespace

std::expected<SemVer, std::string> parse_semver(std::string_view text) {
    const std::string original(text);
    auto fail = [&](const std::string& why) {
        return std::unexpected("invalid version \"" + original + "\": " + why);
    };
    // Only one "v" is dropped, so "vv1.0.0" fails on the core numbers.
    if (!text.empty() && text.front() == 'v') text.remove_prefix(1);

    SemVer v;
    // The build part is cut first so that a "-" inside it is not taken as the pre-release start:
    // "1.0.0+build-5" keeps "build-5" as build and has no pre-release.
    if (const auto plus = text.find('+'); plus != std::string_view::npos) {
        const auto build = parse_identifiers(text.substr(plus + 1), false);
        if (!build) return fail(build.error());
        v.build = std::string(text.substr(plus + 1));
        text = text.substr(0, plus);
    }
    if (const auto dash = text.find('-'); dash != std::string_view::npos) {
        auto pre = parse_identifiers(text.substr(dash + 1), true);
        if (!pre) return fail(pre.error());
        v.prerelease = std::move(*pre);
        text = text.substr(0, dash);
    }
    const auto core = split_dots(text);
    if (core.size() != 3) return fail("expected MAJOR.MINOR.PATCH");
    std::uint64_t* fields[] = {&v.major, &v.minor, &v.patch};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto n = parse_number(core[i]);
        if (!n) return fail(n.error());
        *fields[i] = *n;
    }
    return v;
}

std::string to_string(const SemVer& v) {
    std::string s = std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
    for (std::size_t i = 0; i < v.prerelease.size(); ++i) s += (i == 0 ? "-" : ".") + v.prerelease[i];
    return s;
}

std::strong_ordering compare(const SemVer& a, const SemVer& b) {
    if (const auto c = a.major <=> b.major; c != 0) return c;
    if (const auto c = a.minor <=> b.minor; c != 0) return c;
    if (const auto c = a.patch <=> b.patch; c != 0) return c;
    // With equal core numbers, a version without pre-release ranks above one with it, so
    // "1.0.0-rc.1" is below "1.0.0".
    if (a.prerelease.empty() != b.prerelease.empty()) {
        return a.prerelease.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    }
    const std::size_t n = std::min(a.prerelease.size(), b.prerelease.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (const auto c = compare_identifier(a.prerelease[i], b.prerelease[i]); c != 0) return c;
    }
    // When all shared identifiers are equal, the longer list wins, so "1.0.0-alpha" is below
    // "1.0.0-alpha.1".
    return a.prerelease.size() <=> b.prerelease.size();
}

}  // namespace norvik::plugins
