// WebKit automation for WebDriver sessions: the session gets the main view.

#include "shell/automation.hpp"

#include "shell/gobject_ref.hpp"

namespace norvik::shell {

namespace {

// Each view the session asks for is answered with the state's existing view rather than a new one.
WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
    return static_cast<ShellState*>(data)->view;
}

// Identifies the application to the session by name and the configured semantic version, then
// routes the session's view requests to that view.
void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto& state = *static_cast<ShellState*>(data);
    const ApplicationInfoRef info(webkit_application_info_new());
    webkit_application_info_set_name(info.get(), "norvik");
    const auto& v = state.context.config.semver;
    webkit_application_info_set_version(info.get(), v.major, v.minor, v.patch);
    webkit_automation_session_set_application_info(session, info.get());
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), &state);
}

}  // namespace

void enable_automation(ShellState& state) {
    // Automation must be allowed on the context before a session can start.
    webkit_web_context_set_automation_allowed(state.web_context.get(), TRUE);
    // The state is passed by address, so it must outlive the web context and every session started
    // on it.
    g_signal_connect(state.web_context.get(), "automation-started", G_CALLBACK(on_automation_started), &state);
}

}  // namespace norvik::shell
