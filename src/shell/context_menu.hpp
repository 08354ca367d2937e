#pragma once
// The web view's right-click menu: WebKit's own offers navigation (Back,
// Reload, ...) and downloads of linked files, around the page's policy and
// the opener. Only cutting, copying and pasting of selected or edited text
// is kept; with nothing of those, no menu opens.

#include <webkit2/webkit2.h>

namespace norvik::shell {

void connect_context_menu(WebKitWebView* view);

}  // namespace norvik::shell
