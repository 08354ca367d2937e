/*
 * Tests check_for_update against the local HTTPS server of the UpdateService fixture, which serves
 * the manifest at latest.json. A greater version is offered with its fields taken from the
 * manifest, and 204 means no update. HTTP errors, unreachable or untrusted servers, and manifests
 * with a wrong shape or an unsafe package address all return errors.
 */
#include "updater_fixture.hpp"

#include "shell/plugins/updater.hpp"

namespace norvik::plugins {
namespace {

using test::UpdateService;

class UpdateCheck : public UpdateService {
protected:
    // The package address is on the test server itself, so it passes the https checks the manifest
    // cases rely on.
    std::string package_url() const { return server.url("norvik-0.4.0.bin"); }
};

TEST_F(UpdateCheck, OffersOnlyAGreaterVersion) {
    struct Case {
        const char* manifest_version;
        const char* offered;  // nullptr: no update
    };
    // The running version is 0.3.0, as current_version shows. Equal versions, even with build
    // metadata, and a 0.3.0 prerelease are not offered, and build metadata is dropped from an
    // offered version.
    const Case cases[] = {
        {"0.3.1", "0.3.1"},          {"v0.4.0", "0.4.0"},   {"1.0.0-beta.1", "1.0.0-beta.1"},
        {"0.3.1+build.9", "0.3.1"},  {"0.3.0", nullptr},    {"v0.3.0", nullptr},
        {"0.3.0+build.5", nullptr},  {"0.3.0-rc.1", nullptr}, {"0.2.9", nullptr},
        {"v0.0.1", nullptr},
    };
    for (const auto& c : cases) {
        // The signature text comes back unchanged in info.signature.
        serve_manifest(manifest(c.manifest_version, "c2lnbmF0dXJl", package_url()));
        const auto found = check_for_update(settings);
        ASSERT_TRUE(found) << c.manifest_version << ": " << found.error();
        if (c.offered == nullptr) {
            EXPECT_FALSE(found->has_value()) << c.manifest_version;
            continue;
        }
        ASSERT_TRUE(found->has_value()) << c.manifest_version;
        const auto& info = **found;
        EXPECT_EQ(info.version, c.offered);
        EXPECT_EQ(info.current_version, "0.3.0");
        EXPECT_EQ(info.date, "2026-12-01T10:00:00Z");
        EXPECT_EQ(info.body, "Faster boosts");
        EXPECT_EQ(info.target, "linux-x86_64");
        EXPECT_EQ(info.download_url, package_url());
        EXPECT_EQ(info.signature, "c2lnbmF0dXJl");
        const auto j = update_info_json(info);
        EXPECT_EQ(j["version"], c.offered);
        // raw_json keeps the manifest's own version text, for example "v0.4.0" while version reads
        // "0.4.0".
        EXPECT_EQ(j["raw_json"]["version"], c.manifest_version);
    }
}

TEST_F(UpdateCheck, NoContentMeansNoUpdate) {
    // A 204 with an empty body means no update, whereas an empty 200 body is refused in
    // BrokenManifestIsAnError.
    server.serve("latest.json", 204, "");
    const auto found = check_for_update(settings);
    ASSERT_TRUE(found) << found.error();
    EXPECT_FALSE(found->has_value());
}

TEST_F(UpdateCheck, OptionalFieldsMayBeMissing) {
    serve_manifest({{"version", "0.4.0"},
                    {"platforms", {{"linux-x86_64", {{"url", package_url()}, {"signature", "c2ln"}}}}}});
    const auto found = check_for_update(settings);
    ASSERT_TRUE(found && found->has_value()) << (found ? "no update" : found.error());
    EXPECT_FALSE((*found)->date);
    EXPECT_FALSE((*found)->body);
    EXPECT_TRUE(update_info_json(**found)["date"].is_null());
}

TEST_F(UpdateCheck, ServerFailuresAreErrors) {
    for (const int status : {404, 500}) {
        // These statuses are errors even with a body that parses as JSON, and the message names
        // the status.
        server.serve("latest.json", status, "{}");
        const auto found = check_for_update(settings);
        ASSERT_FALSE(found) << status;
        EXPECT_NE(found.error().find("HTTP " + std::to_string(status)), std::string::npos) << found.error();
    }
}

TEST_F(UpdateCheck, UnreachableEndpointIsAnError) {
    auto unreachable = settings;
    // Nothing listens on the unused port, so the connection itself fails.
    unreachable.endpoint = "https://127.0.0.1:" + std::to_string(test::unused_port()) + "/latest.json";
    const auto found = check_for_update(unreachable);
    ASSERT_FALSE(found);
    EXPECT_NE(found.error().find("update check failed"), std::string::npos) << found.error();
}

TEST_F(UpdateCheck, UntrustedServerIsAnError) {
    const test::TempDir rogue_dir;
    // The rogue server's certificate is not trusted by the settings. The same manifest is then
    // offered by the trusted server, so the refusal comes from the certificate alone.
    const test::HttpsTestServer rogue(rogue_dir.path(), test::ServerCert::rogue);
    rogue.serve("latest.json", 200, manifest("9.0.0", "c2ln", package_url()).dump());
    auto to_rogue = settings;
    to_rogue.endpoint = rogue.url("latest.json");
    const auto found = check_for_update(to_rogue);
    ASSERT_FALSE(found);
    EXPECT_NE(found.error().find("certificate"), std::string::npos) << found.error();

    // The same manifest from the trusted server is offered.
    serve_manifest(manifest("9.0.0", "c2ln", package_url()));
    const auto trusted = check_for_update(settings);
    EXPECT_TRUE(trusted && trusted->has_value());
}

TEST_F(UpdateCheck, BrokenManifestIsAnError) {
    const auto good = manifest("0.4.0", "c2ln", package_url());
    auto without = [&](const char* key) {
        auto m = good;
        m.erase(key);
        return m.dump();
    };
    // Copies the good manifest and sets one value at a JSON pointer path, so each case breaks a
    // single field.
    auto with = [&](const nlohmann::json::json_pointer& at, const nlohmann::json& value) {
        auto m = good;
        m[at] = value;
        return m.dump();
    };
    auto without_target = good;
    without_target["platforms"].erase("linux-x86_64");
    // Each body must be refused. These include a body nested 200000 levels deep, wrong JSON types,
    // a version that is not semantic, a platform entry missing a field, no entry for this machine,
    // and package addresses over http or with user info.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"not JSON", "{\"version\": \"0.4.0\","},
        {"empty body", ""},
        {"deeply nested", "{\"version\": \"0.4.0\", \"x\": " + std::string(200000, '[') + std::string(200000, ']') + "}"},
        {"an array", "[]"},
        {"no version", without("version")},
        {"version a number", with("/version"_json_pointer, 4)},
        {"version not semantic", with("/version"_json_pointer, "0.4")},
        {"notes not a string", with("/notes"_json_pointer, nlohmann::json::array())},
        {"pub_date not a string", with("/pub_date"_json_pointer, 20261201)},
        {"no platforms", without("platforms")},
        {"platforms an array", with("/platforms"_json_pointer, nlohmann::json::array())},
        {"entry without signature", with("/platforms/linux-x86_64"_json_pointer, {{"url", package_url()}})},
        {"entry without url", with("/platforms/linux-x86_64"_json_pointer, {{"signature", "c2ln"}})},
        {"no package for this machine", without_target.dump()},
        {"package over http", with("/platforms/linux-x86_64/url"_json_pointer, "http://127.0.0.1/p.bin")},
        {"package address with a password",
         with("/platforms/linux-x86_64/url"_json_pointer, "https://u:p@127.0.0.1/p.bin")},
    };
    for (const auto& [name, body] : cases) {
        // Every body is served with a JSON content type, so the refusals depend on the body alone.
        server.serve("latest.json", 200, body, "application/json");
        const auto found = check_for_update(settings);
        EXPECT_FALSE(found) << name;
    }
}

}  // namespace
}  // namespace norvik::plugins
