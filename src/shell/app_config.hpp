#pragma once
// The compiled-in application configuration: identity, the one window, the
// page's content security policy and the updater's settings.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace norvik::shell {

struct Size {
    int width = 0;
    int height = 0;
};

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

struct WindowSettings {
    std::string label;
    bool create = true;
    std::string title;
    std::string start_page;
    Size inner_size;
    Size min_inner_size;
    bool centered = true;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool decorations = true;
    bool shadow = true;
    bool transparent = false;
    bool fullscreen = false;
    bool maximized = false;
    bool visible = true;
    bool focus = true;
    bool always_on_top = false;
    bool always_on_bottom = false;
    bool visible_on_all_workspaces = false;
    bool skip_taskbar = false;
    bool content_protected = false;
    Rgba background;
    bool drag_drop = true;
    bool zoom_hotkeys = false;
    bool browser_extensions = false;
    bool incognito = false;
    bool https_scheme = false;
    bool javascript = true;
    bool autofill = true;
};

struct SemVer {
    int major = 0, minor = 0, patch = 0;
};

struct UpdaterSettings {
    std::vector<std::string> endpoints;
    std::string pubkey;
};

struct AppConfig {
    std::string product_name;
    std::string version;
    SemVer semver;
    std::string identifier;
    std::vector<WindowSettings> windows;
    std::string csp;
    std::string dev_url;
    std::string frontend_dist;
    std::vector<std::string> bundle_icons;
    std::string installer_kind;
    // Plugin sections by plugin name; only "updater" has one.
    nlohmann::json plugins;
};

// The page's policy: own origin only, inline styles, and the command channel.
inline constexpr std::string_view csp =
    "default-src 'self'; style-src 'self' 'unsafe-inline'; connect-src ipc: http://ipc.localhost";

AppConfig make_app_config();
UpdaterSettings updater_settings(const AppConfig& config);

}  // namespace norvik::shell
