// The window stays on the application origin; new-window requests (links
// with target "_blank", window.open) go to the opener through the grant.

#include "shell/shell_state.hpp"

namespace norvik::shell {

namespace {

bool stays_in_window(const std::string& uri) {
    return url_origin(uri) == app_origin || uri == "about:blank" || uri == "about:srcdoc";
}

std::string action_uri(WebKitNavigationAction* action) {
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request == nullptr ? nullptr : webkit_uri_request_get_uri(request);
    return uri == nullptr ? std::string() : std::string(uri);
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
    auto& state = *static_cast<ShellState*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    const std::string uri = action_uri(webkit_navigation_policy_decision_get_navigation_action(navigation));
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        open_externally(state, uri);
        return TRUE;
    }
    if (stays_in_window(uri)) {
        webkit_policy_decision_use(decision);
    } else {
        webkit_policy_decision_ignore(decision);
    }
    return TRUE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
    open_externally(*static_cast<ShellState*>(data), action_uri(action));
    return nullptr;
}

}  // namespace

void open_externally(ShellState& state, const std::string& url) {
    if (state.view == nullptr || url.empty()) return;
    const char* page = webkit_web_view_get_uri(state.view);
    const nlohmann::json args = {{"url", url}};
    const std::string label = webview_label(state.view);
    const std::string origin(url_origin(page == nullptr ? "" : page));
    const OperationCall call{"opener", "open_url", label, origin, args};
    if (!admit(*state.context.grant, call)) return;
    if (const PluginOperation* op = state.plugins.find("opener", "open_url")) (*op)(args, state.plugin_context);
}

void connect_navigation(ShellState& state) {
    g_signal_connect(state.view, "decide-policy", G_CALLBACK(on_decide_policy), &state);
    g_signal_connect(state.view, "create", G_CALLBACK(on_create), &state);
}

}  // namespace norvik::shell
