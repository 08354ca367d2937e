// The shell's own facilities that the page may call ("plugin:app|version",
// "plugin:window|toggle_maximize", ...), as far as the grant admits them.

#include "shell/shell_facilities.hpp"

namespace norvik::shell {

namespace {

// Null once on_window_destroy has cleared state.window.
GtkWindow* window_of(const ShellState& state) {
    return state.window == nullptr ? nullptr : GTK_WINDOW(state.window);
}

// Every operation except setup_running answers a value fixed when the facility is built, because
// constant copies the JSON into its closure.
Plugin app_facility(const ShellState& state) {
    const AppConfig& c = state.context.config;
    const ShellState* s = &state;
    auto constant = [](Json value) {
        return [value](const nlohmann::json&, PluginContext&) -> CommandResult { return value; };
    };
    // shell_version packs the WebKit version as major*10000 + minor*100 + micro, so version 2.44.1
    // becomes 24401.
    return Plugin{.name = "app",
                  .operations = {
                      {"name", constant(c.product_name)},
                      {"version", constant(c.version)},
                      {"identifier", constant(c.identifier)},
                      {"shell_version", constant(WEBKIT_MAJOR_VERSION * 10000 + WEBKIT_MINOR_VERSION * 100 +
                                                 WEBKIT_MICRO_VERSION)},
                      {"bundle_type", constant(c.installer_kind)},
                      {"supports_multiple_windows", constant(false)},
                      // Whether the setup hook (the start-up recovery) still runs;
                      // commands are answered after it.
                      {"setup_running", [s](const nlohmann::json&, PluginContext&) -> CommandResult {
                           // Read atomically because the command thread clears the flag when the
                           // setup hook ends.
                           return Json(s->setup_running.load());
                       }},
                  },
                  .worker_operations = {}};
}

// query wraps each reader so that every window operation first checks that the window still
// exists. If it is closed, the operation fails with a message instead of touching a destroyed
// widget. The readers only see a live window.
Plugin window_facility(ShellState& state) {
    ShellState* s = &state;
    auto query = [s](auto read) {
        return [s, read](const nlohmann::json&, PluginContext&) -> CommandResult {
            GtkWindow* w = window_of(*s);
            if (w == nullptr) return command_failed("the window is closed");
            return read(w);
        };
    };
    return Plugin{
        .name = "window",
        .operations = {
            {"title", query([](GtkWindow* w) { return Json(gtk_window_get_title(w)); })},
            {"inner_size", query([](GtkWindow* w) {
                 // Both start at zero, and gtk_window_get_size writes the current size into them.
                 int width = 0, height = 0;
                 gtk_window_get_size(w, &width, &height);
                 return Json{{"width", width}, {"height", height}};
             })},
            {"is_maximized", query([](GtkWindow* w) { return Json(gtk_window_is_maximized(w) != FALSE); })},
            {"is_resizable", query([](GtkWindow* w) { return Json(gtk_window_get_resizable(w) != FALSE); })},
            {"is_decorated", query([](GtkWindow* w) { return Json(gtk_window_get_decorated(w) != FALSE); })},
            {"is_visible", query([](GtkWindow* w) { return Json(gtk_widget_get_visible(GTK_WIDGET(w)) != FALSE); })},
            {"toggle_maximize", query([](GtkWindow* w) {
                 // The current state decides which call is made, so repeated calls alternate
                 // between maximized and restored.
                 if (gtk_window_is_maximized(w)) {
                     gtk_window_unmaximize(w);
                 } else {
                     gtk_window_maximize(w);
                 }
                 return Json(nullptr);
             })},
            // Admitted by nothing in the grant; here so that the grant is what refuses it.
            {"close", query([](GtkWindow* w) {
                 // Requests a close as the title-bar button would. It is reached only if the grant
                 // admits it.
                 gtk_window_close(w);
                 return Json(nullptr);
             })},
        },
        .worker_operations = {}};
}

}  // namespace

// The channel reaches this registry through a pointer to ShellState::facilities, so it must stay
// in place there.
PluginRegistry shell_facilities(ShellState& state) {
    PluginRegistry registry;
    // The facilities' own names are reserved for plugins; add them directly.
    registry.add_facility(app_facility(state));
    registry.add_facility(window_facility(state));
    return registry;
}

}  // namespace norvik::shell
