/*
 * On each context-menu signal, prunes WebKit's right-click menu down to its cut, copy and paste
 * items, and suppresses the menu when none remain.
 */
#include "shell/context_menu.hpp"

namespace norvik::shell {

namespace {

bool kept(WebKitContextMenuItem* item) {
    switch (webkit_context_menu_item_get_stock_action(item)) {
        case WEBKIT_CONTEXT_MENU_ACTION_CUT:
        case WEBKIT_CONTEXT_MENU_ACTION_COPY:
        case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
            return true;
        default:
            return false;
    }
}

// TRUE: the menu is not shown.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
    // The list is copied because removing items changes the menu's own list while it is being
    // walked.
    GList* items = g_list_copy(webkit_context_menu_get_items(menu));
    for (GList* i = items; i != nullptr; i = i->next) {
        auto* item = static_cast<WebKitContextMenuItem*>(i->data);
        if (!kept(item)) webkit_context_menu_remove(menu, item);
    }
    g_list_free(items);
    // Returning TRUE for an empty menu stops WebKit from showing it.
    return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
}

}  // namespace

void connect_context_menu(WebKitWebView* view) {
    g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
}

}  // namespace norvik::shell
