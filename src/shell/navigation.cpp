// The window stays on the application origin; new-window requests (links
// with target "_blank", window.open) go to the opener through the grant.
// A navigation's decision does not tell which frame it is for, so about:blank
// and about:srcdoc are refused there for every frame: the top frame would
// show another origin (null) until it was sent back. A subframe keeps its
// initial empty document.

#include "shell/navigation.hpp"

#include "shell/webview_window.hpp"

namespace norvik::shell {

namespace {

bool on_app_origin(const char* uri) { return uri != nullptr && url_origin(uri) == app_origin; }

// Navigation decisions do not tell the frame; the response of a load does.
gboolean decide_response(WebKitPolicyDecision* decision) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
    WebKitURIRequest* request = webkit_response_policy_decision_get_request(response);
    if (on_app_origin(request == nullptr ? nullptr : webkit_uri_request_get_uri(request))) return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

std::string action_uri(WebKitNavigationAction* action) {
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request == nullptr ? nullptr : webkit_uri_request_get_uri(request);
    return uri == nullptr ? std::string() : std::string(uri);
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
    auto& state = *static_cast<ShellState*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return decide_response(decision);
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    const std::string uri = action_uri(webkit_navigation_policy_decision_get_navigation_action(navigation));
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
        open_externally(state, uri, webkit_navigation_action_is_user_gesture(action) != FALSE);
        return TRUE;
    }
    if (on_app_origin(uri.c_str())) {
        webkit_policy_decision_use(decision);
    } else {
        webkit_policy_decision_ignore(decision);
    }
    return TRUE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
    open_externally(*static_cast<ShellState*>(data), action_uri(action),
                    webkit_navigation_action_is_user_gesture(action) != FALSE);
    return nullptr;
}

// A script of an isolated world, which page script cannot reach, posts each
// trusted press of a pointer or a key: a new gesture. Its message comes on
// the web process's one connection, before the decision of any window.open
// that the press's handlers ask for.
constexpr const char* gesture_world = "norvik-gestures";
constexpr const char* gesture_handler = "gesture";
constexpr const char* gesture_script = R"JS((function () {
  'use strict';
  const post = (e) => { if (e.isTrusted) window.webkit.messageHandlers.gesture.postMessage(''); };
  for (const type of ['pointerdown', 'mousedown', 'keydown']) window.addEventListener(type, post, true);
})();
)JS";

void on_gesture(WebKitUserContentManager*, JSCValue*, gpointer data) { static_cast<ShellState*>(data)->open_armed = true; }

}  // namespace

void open_externally(ShellState& state, const std::string& url, bool user_gesture) {
    if (!user_gesture || !state.open_armed) return;
    state.open_armed = false;
    if (state.view == nullptr || url.empty()) return;
    const char* page = webkit_web_view_get_uri(state.view);
    const nlohmann::json args = {{"url", url}};
    const std::string label = webview_label(state.view);
    const std::string origin(url_origin(page == nullptr ? "" : page));
    const OperationCall call{"opener", "open_url", label, origin, args};
    if (!admit(*state.context.grant, call)) return;
    if (const PluginOperation* op = state.plugins.find("opener", "open_url")) (*op)(args, state.plugin_context);
}

// Should a top frame still commit a document of another origin (one that
// passes both decisions), it is sent back to the page it left, or to the
// start page.
void on_main_load(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_COMMITTED || on_app_origin(webkit_web_view_get_uri(view))) return;
    if (webkit_web_view_can_go_back(view)) {
        webkit_web_view_go_back(view);
    } else {
        webkit_web_view_load_uri(view, start_page_uri(*static_cast<ShellState*>(data)).c_str());
    }
}

void watch_gestures(WebKitUserContentManager* manager, ShellState& state) {
    webkit_user_content_manager_register_script_message_handler_in_world(manager, gesture_handler, gesture_world);
    g_signal_connect(manager, (std::string("script-message-received::") + gesture_handler).c_str(),
                     G_CALLBACK(on_gesture), &state);
    const std::string allow = std::string(app_origin) + "/*";
    const char* allow_list[] = {allow.c_str(), nullptr};
    const UserScriptRef script(webkit_user_script_new_for_world(gesture_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                                gesture_world, allow_list, nullptr));
    webkit_user_content_manager_add_script(manager, script.get());
}

void connect_navigation(ShellState& state) {
    g_signal_connect(state.view, "load-changed", G_CALLBACK(on_main_load), &state);
    g_signal_connect(state.view, "decide-policy", G_CALLBACK(on_decide_policy), &state);
    g_signal_connect(state.view, "create", G_CALLBACK(on_create), &state);

}

}  // namespace norvik::shell
