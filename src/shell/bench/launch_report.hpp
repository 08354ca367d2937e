#pragma once
// For the launch benchmark: reports on standard error, with the wall-clock
// time in microseconds, the first frame the view draws after its page is
// committed ("first-paint US") and the first finished load ("first-load US").

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

namespace norvik::shell::launch_report {

inline gboolean on_first_paint(GtkWidget* view, cairo_t*, gpointer) {
    std::fprintf(stderr, "first-paint %" G_GINT64_FORMAT "\n", g_get_real_time());
    g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_first_paint), nullptr);
    return FALSE;
}

inline void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    if (event == WEBKIT_LOAD_COMMITTED) g_signal_connect_after(view, "draw", G_CALLBACK(on_first_paint), nullptr);
    if (event != WEBKIT_LOAD_FINISHED) return;
    std::fprintf(stderr, "first-load %" G_GINT64_FORMAT "\n", g_get_real_time());
    g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_load_changed), nullptr);
}

// Reports the first paint and the first load of the page `view` loads next.
inline void report_first_frames(WebKitWebView* view) {
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

}  // namespace norvik::shell::launch_report
