// The window "main" and its web view.

#include "shell/webview_window.hpp"

#include "shell/bench/launch_report.hpp"
#include "shell/bridge_script.hpp"
#include "shell/context_menu.hpp"
#include "shell/navigation.hpp"
#include "shell/web_process_watch.hpp"
#include "shell/window_icon.hpp"

#include <filesystem>

namespace norvik::shell {

namespace {

// The GObject data key for the view's configured label. webview_label reads it back so each
// channel request knows its view.
constexpr const char* label_key = "norvik-label";

// Example: base /data with identifier app.id gives /data/app.id.
std::string user_folder(const char* base, const std::string& identifier) {
    return (std::filesystem::path(base) / identifier).string();
}

// One colour paints the GTK window through CSS, without alpha, and the web view, with alpha.
// Components run 0–255, so r=18 prints as 12 and becomes 18/255 ≈ 0.071 for GDK.
void set_background(GtkWidget* window, WebKitWebView* view, const Rgba& c) {
    // 128 bytes hold the fixed text and six hex digits, and g_snprintf truncates rather than
    // overflowing.
    char css[128];
    g_snprintf(css, sizeof css, "window { background-color: #%02X%02X%02X; }", c.r, c.g, c.b);
    const ObjectRef<GtkCssProvider> provider(gtk_css_provider_new());
    gtk_css_provider_load_from_data(provider.get(), css, -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(provider.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    const GdkRGBA rgba{c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0};
    webkit_web_view_set_background_color(view, &rgba);
}

void set_icon(GtkWidget* window) {
    const auto& icon = window_icon_rgba();
    // g_bytes_new_static does not copy, so the icon data must outlive the pixbuf.
    const BytesRef bytes(g_bytes_new_static(icon.data(), icon.size()));
    const ObjectRef<GdkPixbuf> pixbuf(
        gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, 16, 16, 16 * 4));
    gtk_window_set_icon(GTK_WINDOW(window), pixbuf.get());
}

void set_geometry(GtkWidget* window, const WindowSettings& w) {
    gtk_window_set_default_size(GTK_WINDOW(window), w.inner_size.width, w.inner_size.height);
    // Only the minimum size is hinted. The other zeroed fields are ignored because the mask names
    // only GDK_HINT_MIN_SIZE.
    GdkGeometry hints{};
    hints.min_width = w.min_inner_size.width;
    hints.min_height = w.min_inner_size.height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    gtk_window_set_resizable(GTK_WINDOW(window), w.resizable);
    gtk_window_set_decorated(GTK_WINDOW(window), w.decorations);
    gtk_window_set_deletable(GTK_WINDOW(window), w.closable);
    gtk_window_set_keep_above(GTK_WINDOW(window), w.always_on_top);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), w.skip_taskbar);
    gtk_window_set_accept_focus(GTK_WINDOW(window), w.focus);
}

// The bridge script embeds the invoke key. It is injected at document start into the top frame
// only, and only for pages under the application origin, so other pages never get the key.
ObjectRef<WebKitUserContentManager> bridge_content(const std::string& key) {
    ObjectRef<WebKitUserContentManager> manager(webkit_user_content_manager_new());
    const std::string allow = std::string(app_origin) + "/*";
    const char* allow_list[] = {allow.c_str(), nullptr};
    const UserScriptRef script(webkit_user_script_new(bridge_script(key).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list,
                                                      nullptr));
    webkit_user_content_manager_add_script(manager.get(), script.get());
    return manager;
}

// Developer tools, script-opened windows and swipe navigation are always off. Only JavaScript
// follows the window settings.
ObjectRef<WebKitSettings> view_settings(const WindowSettings& w) {
    return ObjectRef<WebKitSettings>(webkit_settings_new_with_settings("enable-javascript", w.javascript, "enable-developer-extras", FALSE,
                                             "javascript-can-open-windows-automatically", FALSE,
                                             "enable-back-forward-navigation-gestures", FALSE, nullptr));
}

// Clears both pointers before quitting, so window queries and idle callbacks find them gone.
// Quitting the loop lets App::run go on.
void on_window_destroy(GtkWidget*, gpointer data) {
    auto& state = *static_cast<ShellState*>(data);
    state.window = nullptr;
    state.view = nullptr;
    gtk_main_quit();
}

}  // namespace

// Answers an empty string for a null view or for a view without a label.
std::string webview_label(WebKitWebView* view) {
    if (view == nullptr) return {};
    const auto* label = static_cast<const char*>(g_object_get_data(G_OBJECT(view), label_key));
    return label == nullptr ? std::string() : std::string(label);
}

// Page data and cache go in folders named after the identifier under the user data and cache
// directories.
void create_web_context(ShellState& state) {
    const auto& id = state.context.config.identifier;
    const ObjectRef<WebKitWebsiteDataManager> data(webkit_website_data_manager_new(
        "base-data-directory", user_folder(g_get_user_data_dir(), id).c_str(), "base-cache-directory",
        user_folder(g_get_user_cache_dir(), id).c_str(), nullptr));
    state.web_context.reset(webkit_web_context_new_with_website_data_manager(data.get()));
}

// Only the first configured window is used, so the configuration must hold at least one.
std::string start_page_uri(const ShellState& state) {
    return std::string(app_origin) + "/" + state.context.config.windows[0].start_page;
}

void create_main_window(ShellState& state) {
    // Every setting of the main window comes from the first configured window.
    const WindowSettings& w = state.context.config.windows[0];
    state.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(state.window), w.title.c_str());
    set_geometry(state.window, w);
    set_icon(state.window);

    // The view holds the content manager and settings it is given, so these local references can
    // end with this function.
    const auto content = bridge_content(state.invoke_key);
    watch_gestures(content.get(), state);
    const auto settings = view_settings(w);
    state.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", state.web_context.get(),
                                              "user-content-manager", content.get(), "settings", settings.get(),
                                              "is-controlled-by-automation", state.options.automation, nullptr));
    // The label string is copied and freed with the view.
    g_object_set_data_full(G_OBJECT(state.view), label_key, g_strdup(w.label.c_str()), g_free);
    set_background(state.window, state.view, w.background);

    // The view's "close" (window.close() from page script) is not connected:
    // only the user closes the window, with its title-bar button.
    if (state.options.report_first_load) launch_report::report_first_frames(state.view);
    // The destroy handler gets the state pointer, so the state must outlive the window.
    g_signal_connect(state.window, "destroy", G_CALLBACK(on_window_destroy), &state);
    connect_navigation(state);
    connect_context_menu(state.view);
    watch_web_process(state);
    gtk_container_add(GTK_CONTAINER(state.window), GTK_WIDGET(state.view));
    // Maximized before it is shown, so it appears at its final size. A window configured as not
    // visible stays hidden.
    if (w.maximized) gtk_window_maximize(GTK_WINDOW(state.window));
    if (w.visible) gtk_widget_show_all(state.window);
}

}  // namespace norvik::shell
