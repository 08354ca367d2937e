#include "shell/capability_grant.hpp"

#include "shell/app_origin.hpp"
#include "shell/plugins/glob_match.hpp"

#include <algorithm>
#include <array>

namespace norvik::shell {

namespace {

constexpr std::string_view https_only[] = {"https://*"};
constexpr UrlScope open_url_scope{https_only, {}};

// The shell's core facilities, as its default permission sets admit them.
constexpr GrantEntry allowed_operations[] = {
    // application
    {"app", "name"}, {"app", "version"}, {"app", "identifier"}, {"app", "shell_version"},
    {"app", "bundle_type"}, {"app", "supports_multiple_windows"}, {"app", "register_listener"},
    {"app", "remove_listener"},
    // events
    {"event", "emit"}, {"event", "emit_to"}, {"event", "listen"}, {"event", "unlisten"},
    // images
    {"image", "new"}, {"image", "from_bytes"}, {"image", "from_path"}, {"image", "rgba"}, {"image", "size"},
    // menus
    {"menu", "new"}, {"menu", "append"}, {"menu", "prepend"}, {"menu", "insert"}, {"menu", "remove"},
    {"menu", "remove_at"}, {"menu", "items"}, {"menu", "get"}, {"menu", "popup"}, {"menu", "create_default"},
    {"menu", "set_as_app_menu"}, {"menu", "set_as_window_menu"}, {"menu", "set_as_windows_menu"},
    {"menu", "set_as_help_menu"}, {"menu", "text"}, {"menu", "set_text"}, {"menu", "is_enabled"},
    {"menu", "set_enabled"}, {"menu", "set_accelerator"}, {"menu", "is_checked"}, {"menu", "set_checked"},
    {"menu", "set_icon"},
    // paths
    {"path", "resolve_directory"}, {"path", "resolve"}, {"path", "normalize"}, {"path", "join"},
    {"path", "dirname"}, {"path", "extname"}, {"path", "basename"}, {"path", "is_absolute"},
    // resources
    {"resources", "close"},
    // tray icons
    {"tray", "new"}, {"tray", "get_by_id"}, {"tray", "remove_by_id"}, {"tray", "set_icon"}, {"tray", "set_menu"},
    {"tray", "set_tooltip"}, {"tray", "set_title"}, {"tray", "set_visible"}, {"tray", "set_temp_dir_path"},
    {"tray", "set_icon_as_template"}, {"tray", "set_show_menu_on_left_click"}, {"tray", "set_id"},
    // webviews
    {"webview", "get_all_webviews"}, {"webview", "webview_position"}, {"webview", "webview_size"},
    {"webview", "toggle_devtools"},
    // windows: queries, and toggling maximize as the one change
    {"window", "get_all_windows"}, {"window", "scale_factor"}, {"window", "inner_position"},
    {"window", "outer_position"}, {"window", "inner_size"}, {"window", "outer_size"}, {"window", "is_fullscreen"},
    {"window", "is_minimized"}, {"window", "is_maximized"}, {"window", "is_focused"}, {"window", "is_decorated"},
    {"window", "is_resizable"}, {"window", "is_maximizable"}, {"window", "is_minimizable"},
    {"window", "is_closable"}, {"window", "is_visible"}, {"window", "is_enabled"}, {"window", "title"},
    {"window", "current_monitor"}, {"window", "primary_monitor"}, {"window", "monitor_from_point"},
    {"window", "available_monitors"}, {"window", "cursor_position"}, {"window", "theme"},
    {"window", "is_always_on_top"}, {"window", "is_skip_taskbar"}, {"window", "is_content_protected"},
    {"window", "toggle_maximize"},
    // plugins, chosen one by one
    {"updater", "check"}, {"updater", "download"}, {"updater", "install"}, {"updater", "download_and_install"},
    {"process", "restart"},
    {"opener", "open_url", &open_url_scope},
};

constexpr std::string_view window_patterns[] = {"main"};

const CapabilityGrant grant{
    .window_pattern = window_patterns[0],
    .webview_patterns = {},
    .origin = app_origin,
    .allowed = allowed_operations,
    .denied = {},
};

const GrantEntry* find(std::span<const GrantEntry> entries, std::string_view group, std::string_view op) {
    const auto it = std::ranges::find_if(
        entries, [&](const GrantEntry& e) { return e.group == group && e.operation == op; });
    return it == entries.end() ? nullptr : &*it;
}

std::string op_name(const OperationCall& call) {
    return std::string(call.group) + "|" + std::string(call.operation);
}

bool has_control_or_space(std::string_view text) {
    return std::ranges::any_of(text, [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
}

std::expected<void, std::string> check_scope(const UrlScope& scope, const OperationCall& call) {
    const auto url = call.args.find("url");
    if (url == call.args.end() || !url->is_string()) {
        return std::unexpected(op_name(call) + " needs a url argument");
    }
    const auto& text = url->get_ref<const std::string&>();
    const bool well_formed = !has_control_or_space(text) && !url_origin(text).empty();
    const auto matches = [&](std::string_view p) { return plugins::glob_match(p, text); };
    if (!well_formed || std::ranges::any_of(scope.deny, matches) || !std::ranges::any_of(scope.allow, matches)) {
        return std::unexpected("the url " + text + " is outside the allowed scope of " + op_name(call));
    }
    return {};
}

}  // namespace

const CapabilityGrant& capability_grant() { return grant; }

std::expected<void, std::string> admit(const CapabilityGrant& g, const OperationCall& call) {
    if (find(g.denied, call.group, call.operation) != nullptr) {
        return std::unexpected(op_name(call) + " is denied");
    }
    const GrantEntry* entry = find(g.allowed, call.group, call.operation);
    if (entry == nullptr) return std::unexpected(op_name(call) + " is not allowed");
    if (!plugins::glob_match(g.window_pattern, call.window_label)) {
        return std::unexpected(op_name(call) + " is not allowed in window " + std::string(call.window_label));
    }
    if (call.origin != g.origin) {
        return std::unexpected(op_name(call) + " is not allowed from origin " + std::string(call.origin));
    }
    if (entry->scope != nullptr) return check_scope(*entry->scope, call);
    return {};
}

}  // namespace norvik::shell
