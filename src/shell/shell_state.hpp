#pragma once
// The running shell's state, shared by its GTK callbacks (main thread only;
// the command thread reads only `channel` and `setup`).

#include "shell/app_origin.hpp"
#include "shell/command_thread.hpp"
#include "shell/gobject_ref.hpp"
#include "shell/shell_app.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <deque>

namespace norvik::shell {

struct PendingCall {
    ObjectRef<WebKitURISchemeRequest> request;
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

    ObjectRef<WebKitWebContext> web_context;
    // GTK owns the window and the window its view; both are cleared when it goes.
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    // A press in the view since the last external open (navigation.hpp).
    bool open_armed = false;
    // When the page was last loaded again after its web process ended
    // (g_get_monotonic_time), or 0.
    gint64 page_reloaded_at = 0;
    std::deque<PendingCall> queue;
    guint queue_source = 0;
    // Set on the main thread before the setup hook is posted, cleared on the
    // command thread when it has run.
    std::atomic<bool> setup_running = false;
    int exit_code = 0;
    bool restart = false;
    // Runs the setup hook, then every program command; stopped before the
    // rest of the state goes.
    CommandThread commands;
};

}  // namespace norvik::shell
