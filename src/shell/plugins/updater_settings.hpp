#pragma once
// The updater's settings: where the release manifest is, the key that signs
// packages, and the version installed now.

#include "shell/plugins/minisign.hpp"
#include "shell/plugins/semver.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace norvik::plugins {

// How long the network work may take, so that it always ends.
struct UpdaterLimits {
    std::chrono::milliseconds check{20000};
    // The download: this much, plus its size at the slowest speed allowed.
    std::chrono::milliseconds download{60000};
    std::size_t download_bytes_per_second = 32 << 10;
};

struct UpdaterSettings {
    std::string endpoint;  // https://HOST/latest.json
    MinisignPublicKey public_key;
    SemVer installed_version;
    // Manifest keys of this machine's package, the first present one wins.
    std::vector<std::string> targets;
    std::filesystem::path extra_ca_file;  // test builds only
    UpdaterLimits limits;
};

// Validated settings. `pubkey_base64` is the Base64 of the two-line minisign
// public-key file (152 characters).
std::expected<UpdaterSettings, std::string> make_updater_settings(std::string_view endpoint,
                                                                  std::string_view pubkey_base64);

// The settings from the configuration's "updater" section:
// {"endpoints": [one address], "pubkey": "..."}.
std::expected<UpdaterSettings, std::string> updater_settings_from_section(const nlohmann::json& section);

// The program's settings: those of the section; in a test build the
// environment variables NORVIK_TEST_UPDATER_ENDPOINT and
// NORVIK_TEST_UPDATER_PUBKEY replace them when the first is set.
std::expected<UpdaterSettings, std::string> program_updater_settings(const nlohmann::json& section);

// The values compiled into this build.
std::expected<UpdaterSettings, std::string> compiled_updater_settings();

// "windows-x86_64-nsis", "windows-x86_64" on Windows; "linux-x86_64" here.
std::vector<std::string> this_machine_targets();

}  // namespace norvik::plugins
