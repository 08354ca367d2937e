/*
 * Parses the release manifest JSON into a ReleaseManifest and picks the package for the running
 * target. The document must be an object with a semver "version", optional string "notes" and
 * "pub_date", and a "platforms" object whose every entry has string "url" and "signature" fields.
 * The first failure refuses the whole manifest and gives the reason. The parsed document is kept
 * in raw, and package_for searches platforms in the caller's order of targets.
 */
#include "shell/plugins/release_manifest.hpp"

namespace norvik::plugins {

namespace {

using Json = nlohmann::ordered_json;

std::expected<std::optional<std::string>, std::string> optional_text(const Json& obj, const char* key) {
    const auto it = obj.find(key);
    // A missing key and an explicit null both count as absent; any other non-string value is an
    // error.
    if (it == obj.end() || it->is_null()) return std::optional<std::string>();
    if (!it->is_string()) return std::unexpected(std::string("\"") + key + "\" must be a string");
    return std::optional<std::string>(it->get<std::string>());
}

std::expected<ReleasePackage, std::string> parse_package(const std::string& target, const Json& entry) {
    const std::string where = "platform \"" + target + "\"";
    // Only "url" and "signature" are read; any other keys in an entry are ignored.
    if (!entry.is_object()) return std::unexpected(where + " must be an object");
    const auto url = entry.find("url");
    const auto signature = entry.find("signature");
    if (url == entry.end() || !url->is_string()) return std::unexpected(where + " needs a \"url\" string");
    if (signature == entry.end() || !signature->is_string()) {
        return std::unexpected(where + " needs a \"signature\" string");
    }
    return ReleasePackage{url->get<std::string>(), signature->get<std::string>()};
}

}  // namespace

std::expected<ReleaseManifest, std::string> parse_release_manifest(std::string_view text) {
    auto fail = [](const std::string& why) { return std::unexpected("the release manifest is not valid: " + why); };
    // Parsed without exceptions: malformed text gives a discarded value instead of throwing.
    Json doc = Json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded()) return fail("not JSON");
    if (!doc.is_object()) return fail("not a JSON object");

    ReleaseManifest m;
    const auto version = doc.find("version");
    if (version == doc.end() || !version->is_string()) return fail("\"version\" must be a string");
    auto parsed = parse_semver(version->get_ref<const std::string&>());
    if (!parsed) return fail(parsed.error());
    m.version = std::move(*parsed);

    auto notes = optional_text(doc, "notes");
    if (!notes) return fail(notes.error());
    m.notes = std::move(*notes);
    auto date = optional_text(doc, "pub_date");
    if (!date) return fail(date.error());
    m.pub_date = std::move(*date);

    const auto platforms = doc.find("platforms");
    if (platforms == doc.end() || !platforms->is_object()) return fail("\"platforms\" must be an object");
    // ordered_json keeps keys in file order, so the first bad entry in the file is the one
    // reported.
    for (const auto& [target, entry] : platforms->items()) {
        auto package = parse_package(target, entry);
        if (!package) return fail(package.error());
        m.platforms.emplace(target, std::move(*package));
    }
    // raw keeps the whole document, including any keys not read above.
    m.raw = std::move(doc);
    return m;
}

std::expected<TargetPackage, std::string> package_for(const ReleaseManifest& manifest,
                                                      const std::vector<std::string>& targets) {
    // The first target in the caller's list that the manifest has wins: for targets {"a","b"} with
    // both present, the result is "a".
    for (const auto& t : targets) {
        if (const auto it = manifest.platforms.find(t); it != manifest.platforms.end()) {
            return TargetPackage{t, it->second};
        }
    }
    std::string names;
    // Builds the quoted list for the message: {"a","b"} gives "\"a\", \"b\"", and an empty list
    // leaves the names empty.
    for (const auto& t : targets) names += (names.empty() ? "\"" : ", \"") + t + "\"";
    return std::unexpected("the release manifest has no package for " + names);
}

}  // namespace norvik::plugins
