#pragma once
// The updater's operations: check the release manifest, download and verify
// the package, install it.

#include "shell/plugins/private_file.hpp"
#include "shell/plugins/updater_settings.hpp"

#include <nlohmann/json.hpp>

#include <expected>
#include <filesystem>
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

// A downloaded package in a private folder of its own, whose signature
// verified against the settings' key. Only download_update makes one; the
// folder is removed with it.
class VerifiedPackage {
public:
    const std::filesystem::path& file() const { return file_; }

private:
    friend std::expected<VerifiedPackage, std::string> download_update(const UpdaterSettings&, const UpdateInfo&);
    VerifiedPackage(PrivateDir dir, std::filesystem::path file) : dir_(std::move(dir)), file_(std::move(file)) {}
    PrivateDir dir_;
    std::filesystem::path file_;
};

// Nothing (no update) for HTTP 204 or a version not greater than the
// installed one. An unreachable endpoint, another status or a manifest that
// is not valid is an error.
std::expected<std::optional<UpdateInfo>, std::string> check_for_update(const UpdaterSettings& settings);

// Streams the package into a new private file while its digest is taken,
// within the download's time limit, and verifies it. A package that does not
// verify is removed.
std::expected<VerifiedPackage, std::string> download_update(const UpdaterSettings& settings, const UpdateInfo& info);

// Runs the package with the passive installer flag "/P"; its failure is the
// install's failure.
std::expected<void, std::string> install_update(const VerifiedPackage& package);

std::expected<void, std::string> download_and_install(const UpdaterSettings& settings, const UpdateInfo& info);

}  // namespace norvik::plugins
