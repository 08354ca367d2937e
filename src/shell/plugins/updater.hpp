#pragma once
// The updater's operations: check the release manifest, download and verify
// the package, install it.

#include "shell/plugins/updater_settings.hpp"

#include <nlohmann/json.hpp>

#include <expected>
#include <optional>
#include <string>

namespace norvik::plugins {

// An offered update: a version greater than the installed one.
struct UpdateInfo {
    std::string current_version;
    std::string version;
    std::optional<std::string> date;
    std::optional<std::string> body;  // the release notes
    std::string target;               // the manifest key of the package
    std::string download_url;
    std::string signature;
    nlohmann::ordered_json raw_json;
};

// {"current_version", "version", "date", "body", "raw_json"}; absent date or
// notes are null.
nlohmann::ordered_json update_info_json(const UpdateInfo& info);

// Package bytes whose signature verified against the settings' key. Only
// download_update makes one.
class VerifiedPackage {
public:
    const std::string& bytes() const { return bytes_; }

private:
    friend std::expected<VerifiedPackage, std::string> verify_package(const UpdaterSettings&, const UpdateInfo&,
                                                                      std::string);
    explicit VerifiedPackage(std::string bytes) : bytes_(std::move(bytes)) {}
    std::string bytes_;
};

// Nothing (no update) for HTTP 204 or a version not greater than the
// installed one. An unreachable endpoint, another status or a manifest that
// is not valid is an error.
std::expected<std::optional<UpdateInfo>, std::string> check_for_update(const UpdaterSettings& settings);

// Downloads the package and verifies it; nothing is written.
std::expected<VerifiedPackage, std::string> download_update(const UpdaterSettings& settings, const UpdateInfo& info);

// Verifies downloaded bytes against the update's signature.
std::expected<VerifiedPackage, std::string> verify_package(const UpdaterSettings& settings, const UpdateInfo& info,
                                                           std::string bytes);

// Writes the package to a new private file and runs it with the passive
// installer flag "/P"; its failure is the install's failure. The file and its
// folder are removed afterwards.
std::expected<void, std::string> install_update(const VerifiedPackage& package);

std::expected<void, std::string> download_and_install(const UpdaterSettings& settings, const UpdateInfo& info);

}  // namespace norvik::plugins
