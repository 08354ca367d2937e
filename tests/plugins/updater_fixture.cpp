/*
 * Sets up the updater test fixture. The constructor builds UpdaterSettings from the local server's
 * latest.json URL and the fixture key. manifest() builds a latest.json body whose linux-x86_64
 * entry carries the given package URL and signature field.
 */
#include "updater_fixture.hpp"

namespace norvik::plugins::test {

UpdateService::UpdateService() {
    auto s = make_updater_settings(server.url("latest.json"), keys.public_key_setting());
    // If make_updater_settings refuses the values, this throws, so every test of the fixture fails
    // while the fixture is being built.
    if (!s) throw std::runtime_error(s.error());
    settings = *s;
}

nlohmann::json UpdateService::manifest(const std::string& version, const std::string& signature_field,
                                       const std::string& package_url) const {
    return {
        {"version", version},
        {"notes", "Faster boosts"},
        {"pub_date", "2026-12-01T10:00:00Z"},
        {"platforms",
         {{"windows-x86_64", {{"url", "https://example.invalid/setup.exe"}, {"signature", "c2ln"}}},
          {"linux-x86_64", {{"url", package_url}, {"signature", signature_field}}}}},
    };
}

}  // namespace norvik::plugins::test
