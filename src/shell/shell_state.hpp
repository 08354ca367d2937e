#pragma once
// The running shell's state, shared by its GTK callbacks (main thread only;
// the command thread reads only `channel` and `setup`).

#include "shell/app_origin.hpp"
#include "shell/command_thread.hpp"
#include "shell/shell_app.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <deque>

namespace norvik::shell {

struct PendingCall {
    WebKitURISchemeRequest* request = nullptr;  // owned reference
    ChannelRequest call;
};

struct ShellState {
    AppContext context;
    ShellOptions options;
    PluginRegistry plugins;
    PluginRegistry facilities;
    PluginContext plugin_context;
    std::function<void()> setup;
    Channel channel;
    std::string invoke_key;
    std::string policy;  // the csp served with the page

    WebKitWebContext* web_context = nullptr;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    std::deque<PendingCall> queue;
    guint queue_source = 0;
    int exit_code = 0;
    bool restart = false;
    // Runs the setup hook, then every program command; stopped before the
    // rest of the state goes.
    CommandThread commands;
};

// The label of the web view; empty for one the shell did not make.
std::string webview_label(WebKitWebView* view);

// The web context with its data kept in the user's data folder, by identifier.
void create_web_context(ShellState& state);
void register_schemes(ShellState& state);
void connect_navigation(ShellState& state);
void enable_automation(ShellState& state);
void create_main_window(ShellState& state);
// Hands a URL to the opener plugin through the grant.
void open_externally(ShellState& state, const std::string& url);

}  // namespace norvik::shell
