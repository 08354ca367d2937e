/*
 * Builds validated UpdaterSettings from an endpoint and a Base64 public key. The values come from
 * the configuration section, from the test-build environment switches or from the build itself.
 * Each source goes through make_updater_settings, which checks the endpoint, decodes and parses
 * the key, and parses the compiled installed version.
 */
#include "shell/plugins/updater_settings.hpp"

#include "base/failure.hpp"
#include "shell/plugins/base64.hpp"
#include "shell/plugins/https_url.hpp"
#include "shell/plugins/test_switches.hpp"
#include "shell/plugins/updater_build_settings.hpp"


namespace norvik::plugins {

namespace {

// A minisign public-key file is two short lines; its comment line varies in
// length with the key id, so the setting's length is not fixed.
constexpr std::size_t max_public_key_file_bytes = 1024;

std::expected<void, std::string> check_endpoint(std::string_view endpoint) {
    const auto url = parse_https_url(endpoint);
    if (!url) return std::unexpected("the update endpoint is refused: " + url.error());
    // Only the exact path "/latest.json" is allowed: "/v2/latest.json", "/latest.json?x=1" and any
    // fragment are refused.
    if (url->path != "/latest.json" || url->has_query || url->has_fragment) {
        return std::unexpected("the update endpoint must be https://HOST/latest.json, not \"" +
                               std::string(endpoint) + "\"");
    }
    return {};
}

}  // namespace

std::expected<UpdaterSettings, std::string> make_updater_settings(std::string_view endpoint,
                                                                  std::string_view pubkey_base64) {
    NORVIK_TRY(check_endpoint(endpoint));
    const auto file = decode_base64(pubkey_base64, max_public_key_file_bytes);
    if (!file) return std::unexpected("the updater's public key is not valid Base64");
    auto key = parse_minisign_public_key(*file);
    if (!key) return std::unexpected("the updater's public key is not valid: " + key.error());

    // The installed version is a compiled constant, so a bad value fails every settings source
    // alike.
    const auto installed = parse_semver(build::installed_version);
    if (!installed) return std::unexpected("the installed version is not valid: " + installed.error());

    UpdaterSettings s;
    s.endpoint = std::string(endpoint);
    s.public_key = *key;
    s.installed_version = *installed;
    s.targets = this_machine_targets();
    // The extra CA file comes from the build settings, not from the section or the switches.
    s.extra_ca_file = build::updater_test_ca;
    return s;
}

std::expected<UpdaterSettings, std::string> updater_settings_from_section(const nlohmann::json& section) {
    if (!section.is_object()) return std::unexpected(std::string("the updater settings are missing"));
    const auto endpoints = section.find("endpoints");
    // More than one endpoint is refused rather than the first being picked, as are an empty list
    // and a non-string entry.
    if (endpoints == section.end() || !endpoints->is_array() || endpoints->size() != 1 ||
        !endpoints->front().is_string()) {
        return std::unexpected(std::string("the updater settings need exactly one endpoint"));
    }
    const auto pubkey = section.find("pubkey");
    if (pubkey == section.end() || !pubkey->is_string()) {
        return std::unexpected(std::string("the updater settings need a public key"));
    }
    return make_updater_settings(endpoints->front().get_ref<const std::string&>(),
                                 pubkey->get_ref<const std::string&>());
}

std::expected<UpdaterSettings, std::string> program_updater_settings(const nlohmann::json& section) {
    // In a test build the endpoint switch overrides the whole section; a missing key variable is
    // passed on as empty text and goes through the same key checks.
    if (const auto endpoint = test_switch(updater_endpoint_switch)) {
        return make_updater_settings(*endpoint, test_switch(updater_pubkey_switch).value_or(""));
    }
    return updater_settings_from_section(section);
}

std::expected<UpdaterSettings, std::string> compiled_updater_settings() {
    return make_updater_settings(build::updater_endpoint, build::updater_pubkey);
}

std::vector<std::string> this_machine_targets() {
#ifdef _WIN32
    // Order counts: package_for takes the first of these that the manifest lists, so the NSIS
    // package is preferred on Windows.
    return {"windows-x86_64-nsis", "windows-x86_64"};
#else
    return {"linux-x86_64"};
#endif
}

}  // namespace norvik::plugins
