/*
 * Watches the view's web-process-terminated signal and chooses, from the time of the last reload,
 * between reloading the start page and replacing the view with a message. page_reloaded_at in the
 * shell state carries the time between terminations, and this file only sets it.
 */
#include "shell/web_process_watch.hpp"

#include "shell/webview_window.hpp"

namespace norvik::shell {

namespace {

// A web process that ends within this time of the page's reload is not
// given another.
constexpr gint64 again_within_us = 30 * G_USEC_PER_SEC;

constexpr const char* stopped_text =
    "Norvik's window stopped working twice in a row and is not loaded again.\n"
    "Norvik itself is still running: close this window and start Norvik again.";

// From an idle callback: the view is not destroyed inside its own signal.
gboolean show_stopped_message(gpointer data) {
    auto& state = *static_cast<ShellState*>(data);
    // The window or view may be gone by the time this idle runs. Removing the view from the window
    // drops the window's hold on it.
    if (state.window == nullptr || state.view == nullptr) return G_SOURCE_REMOVE;
    gtk_container_remove(GTK_CONTAINER(state.window), GTK_WIDGET(state.view));
    state.view = nullptr;
    GtkWidget* label = gtk_label_new(stopped_text);
    gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    const ObjectRef<GtkCssProvider> provider(gtk_css_provider_new());
    gtk_css_provider_load_from_data(provider.get(), "label { color: #E6EDF5; font-size: 15px; }", -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(label), GTK_STYLE_PROVIDER(provider.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    gtk_container_add(GTK_CONTAINER(state.window), label);
    gtk_widget_show(label);
    return G_SOURCE_REMOVE;
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer data) {
    auto& state = *static_cast<ShellState*>(data);
    const gint64 now = g_get_monotonic_time();
    // Example: after a reload at 100 s, an end at 120 s is 20 s later, under 30 s, so the message
    // is shown. An end at 140 s would reload again and restart the timer.
    if (state.page_reloaded_at != 0 && now - state.page_reloaded_at < again_within_us) {
        g_idle_add(show_stopped_message, &state);
        return;
    }
    state.page_reloaded_at = now;
    // The fragment lets the page tell this load apart from a normal start.
    webkit_web_view_load_uri(view, (start_page_uri(state) + "#reloaded").c_str());
}

}  // namespace

void watch_web_process(ShellState& state) {
    g_signal_connect(state.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &state);
}

}  // namespace norvik::shell
