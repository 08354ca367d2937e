#pragma once
// The window "main" and its web view.

#include "shell/shell_state.hpp"

#include <string>

namespace norvik::shell {

// The label of the web view; empty for one the shell did not make.
std::string webview_label(WebKitWebView* view);

// The web context with its data kept in the user's data folder, by identifier.
void create_web_context(ShellState& state);
void create_main_window(ShellState& state);
// The window's start page on the application origin.
std::string start_page_uri(const ShellState& state);

}  // namespace norvik::shell
