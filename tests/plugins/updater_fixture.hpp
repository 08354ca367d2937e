#pragma once
// An update service for the tests: a real HTTPS server on 127.0.0.1 and a
// minisign key pair; the updater's settings point at both.

#include "https_test_server.hpp"
#include "minisign_keys.hpp"
#include "plugin_test_support.hpp"
#include "shell/plugins/updater_settings.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace norvik::plugins::test {

// The folder, made when missing.
inline std::filesystem::path created(const std::filesystem::path& p) {
    std::filesystem::create_directories(p);
    return p;
}

class UpdateService : public ::testing::Test {
protected:
    UpdateService();

    // latest.json with the package entry for this machine.
    nlohmann::json manifest(const std::string& version, const std::string& signature_field,
                            const std::string& package_url) const;
    void serve_manifest(const nlohmann::json& manifest) const { server.serve("latest.json", 200, manifest.dump()); }

    TempDir dir;
    std::filesystem::path www = dir.path() / "www";
    MinisignKeys keys{dir.path() / "keys"};
    HttpsTestServer server{created(www)};
    UpdaterSettings settings;
};

}  // namespace norvik::plugins::test
