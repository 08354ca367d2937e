/*
 * Keeps the state between the page's updater calls under one mutex. check replaces the offer and
 * drops any downloaded package, and download stores a package for install. The network work runs
 * outside the lock.
 */
#include "shell/plugins/updater_plugin.hpp"

#include "base/failure.hpp"

namespace norvik::plugins {

std::expected<UpdateInfo, std::string> UpdaterPlugin::offered() const {
    std::lock_guard lock(mutex_);
    if (!offer_) return std::unexpected(std::string("no update has been offered: check for one first"));
    // Returns a copy, so callers can use it after the lock is released.
    return *offer_;
}

std::expected<nlohmann::ordered_json, std::string> UpdaterPlugin::check() {
    auto found = check_for_update(settings_);
    std::lock_guard lock(mutex_);
    // Both are cleared before the result is looked at, so a failed or empty check leaves nothing
    // to download or install.
    offer_.reset();
    package_.reset();
    if (!found) return failure_of(found);
    if (!*found) return nlohmann::ordered_json();
    offer_ = std::move(**found);
    return update_info_json(*offer_);
}

std::expected<void, std::string> UpdaterPlugin::download() {
    const auto info = offered();
    if (!info) return failure_of(info);
    auto package = download_update(settings_, *info);
    if (!package) return failure_of(package);
    std::lock_guard lock(mutex_);
    package_ = std::make_shared<const VerifiedPackage>(std::move(*package));
    return {};
}

std::expected<void, std::string> UpdaterPlugin::install() {
    std::shared_ptr<const VerifiedPackage> package;
    {
        // Only the shared pointer is copied under the lock; it keeps the package alive while the
        // installer runs, even if a concurrent check resets package_.
        std::lock_guard lock(mutex_);
        package = package_;
    }
    if (!package) return std::unexpected(std::string("no update has been downloaded"));
    return install_update(*package);
}

std::expected<void, std::string> UpdaterPlugin::download_and_install() {
    const auto info = offered();
    if (!info) return failure_of(info);
    // Downloads its own package without storing it in package_.
    return plugins::download_and_install(settings_, *info);
}

}  // namespace norvik::plugins
