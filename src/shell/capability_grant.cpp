/*
 * Holds the program's single compiled-in grant and decides whether one shell operation call may
 * run. admit checks, in order, the deny list, the allow list, the window label, the exact origin
 * and finally the url argument of a scoped entry such as opener|open_url. The first check that
 * fails yields a message naming the call as group|operation.
 */
#include "shell/capability_grant.hpp"

#include "shell/app_origin.hpp"
#include "shell/plugins/glob_match.hpp"

#include <algorithm>
#include <array>

namespace norvik::shell {

namespace {

constexpr std::string_view https_only[] = {"https://*"};
constexpr UrlScope open_url_scope{https_only, {}};

// What this shell provides of its facilities, and the plugins' operations
// that the page may call.
constexpr GrantEntry allowed_operations[] = {
    // application
    {"app", "name"}, {"app", "version"}, {"app", "identifier"}, {"app", "shell_version"},
    {"app", "bundle_type"}, {"app", "supports_multiple_windows"}, {"app", "setup_running"},
    // the window: queries, and toggling maximize as the one change
    {"window", "title"}, {"window", "inner_size"}, {"window", "is_maximized"}, {"window", "is_resizable"},
    {"window", "is_decorated"}, {"window", "is_visible"}, {"window", "toggle_maximize"},
    // plugins, chosen one by one
    {"updater", "check"}, {"updater", "download"}, {"updater", "install"}, {"updater", "download_and_install"},
    {"process", "restart"},
    {"opener", "open_url", &open_url_scope},
};

constexpr std::string_view window_patterns[] = {"main"};

// The grant's spans refer to the static arrays above, so the reference that capability_grant hands
// out stays valid for the program's life.
const CapabilityGrant grant{
    .window_pattern = window_patterns[0],
    .webview_patterns = {},
    .origin = app_origin,
    .allowed = allowed_operations,
    .denied = {},
};

// Linear search on exact group and operation: the first match wins, and nullptr means the call is
// not listed.
const GrantEntry* find(std::span<const GrantEntry> entries, std::string_view group, std::string_view op) {
    const auto it = std::ranges::find_if(
        entries, [&](const GrantEntry& e) { return e.group == group && e.operation == op; });
    return it == entries.end() ? nullptr : &*it;
}

std::string op_name(const OperationCall& call) {
    return std::string(call.group) + "|" + std::string(call.operation);
}

bool has_control_or_space(std::string_view text) {
    // Bytes up to 0x20 (space and the controls) and 0x7f mark a url as malformed, whatever its
    // pattern match would say.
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
    // Denial is checked before allowance, so an entry listed in both is refused.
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
    // Window and origin are checked before the scope, so a url is examined only for a call from
    // the right place.
    if (entry->scope != nullptr) return check_scope(*entry->scope, call);
    return {};
}

}  // namespace norvik::shell
