#pragma once
// The plugins library's updater, process and opener as the page calls them:
// "plugin:updater|check", "plugin:process|restart", "plugin:opener|open_url".

#include "shell/plugin.hpp"

namespace norvik::shell {

// The program's plugins, in their order of registration.
Plugin updater_plugin();
Plugin process_plugin();
Plugin opener_plugin();

}  // namespace norvik::shell
