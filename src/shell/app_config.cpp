/*
 * Builds the compiled-in application configuration and reads the updater settings back out of it.
 * make_app_config fills in identity, the single main window, the page policy and an updater plugin
 * section from build-time macros. updater_settings then extracts that section field by field, so a
 * missing or mistyped field gives empty values rather than an error.
 */
#include "shell/app_config.hpp"

#include "shell/updater_config.hpp"

namespace norvik::shell {

namespace {

WindowSettings main_window() {
    WindowSettings w;
    w.label = "main";
    w.title = "Norvik";
    w.start_page = "index.html";
    w.inner_size = {1120, 720};
    w.min_inner_size = {940, 600};
    w.background = {12, 16, 24, 255};
    return w;
}

}  // namespace

AppConfig make_app_config() {
    AppConfig c;
    c.product_name = "Norvik";
    c.version = "0.3.0";
    c.semver = {0, 3, 0};
    c.identifier = "com.norvikhq.app";
    // Exactly one window labelled "main"; build_app_context rejects any other set.
    c.windows = {main_window()};
    c.csp = std::string(csp);
    c.dev_url = "http://localhost:5173";
    c.frontend_dist = "../web/dist";
    c.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/icon.ico"};
    c.installer_kind = "nsis";
    c.plugins = nlohmann::json::object();
    c.plugins["updater"] = {
        {"endpoints", nlohmann::json::array({NORVIK_UPDATER_ENDPOINT})},
        {"pubkey", NORVIK_UPDATER_PUBKEY},
    };
    return c;
}

UpdaterSettings updater_settings(const AppConfig& config) {
    UpdaterSettings s;
    const auto section = config.plugins.find("updater");
    // A missing or non-object section returns empty settings, which build_app_context then
    // refuses.
    if (section == config.plugins.end() || !section->is_object()) return s;
    if (const auto e = section->find("endpoints"); e != section->end() && e->is_array()) {
        for (const auto& item : *e) {
            // Non-string items are skipped, so ["a", 3] gives one endpoint.
            if (item.is_string()) s.endpoints.push_back(item.get<std::string>());
        }
    }
    if (const auto k = section->find("pubkey"); k != section->end() && k->is_string()) {
        s.pubkey = k->get<std::string>();
    }
    return s;
}

}  // namespace norvik::shell
