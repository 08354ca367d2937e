#pragma once
// The updater as the page reaches it: check, download, install and
// download-and-install, with the offered update and the downloaded package
// kept between the calls. Safe to call from the shell's worker threads.

#include "shell/plugins/updater.hpp"

#include <nlohmann/json.hpp>

#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace norvik::plugins {

class UpdaterPlugin {
public:
    explicit UpdaterPlugin(UpdaterSettings settings) : settings_(std::move(settings)) {}

    // The offered update as update_info_json, or null.
    std::expected<nlohmann::ordered_json, std::string> check();
    // Downloads and verifies the offered update and keeps it for install().
    std::expected<void, std::string> download();
    // Installs the package that download() kept.
    std::expected<void, std::string> install();
    std::expected<void, std::string> download_and_install();

private:
    std::expected<UpdateInfo, std::string> offered() const;

    const UpdaterSettings settings_;
    mutable std::mutex mutex_;
    std::optional<UpdateInfo> offer_;
    std::shared_ptr<const VerifiedPackage> package_;
};

}  // namespace norvik::plugins
