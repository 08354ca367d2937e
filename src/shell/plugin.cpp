/*
 * Keeps the plugins in registration order and looks up operations by plugin name and operation
 * name. add checks a name against the shell's reserved names and against those already held.
 * add_facility stores a plugin with no check, so the shell can use its reserved names. find and
 * runs_on_worker both use the first plugin with a matching name.
 */
#include "shell/plugin.hpp"

#include <algorithm>
#include <array>

namespace norvik::shell {

namespace {

// Names of the shell's own facilities.
constexpr std::array<std::string_view, 11> reserved = {"core", "app",  "event",   "image",   "menu",  "path",
                                                       "resources", "tray", "webview", "window", "norvik"};

}  // namespace

std::expected<void, std::string> PluginRegistry::add(Plugin plugin) {
    if (plugin.name.empty()) return std::unexpected("a plugin needs a name");
    if (std::ranges::find(reserved, plugin.name) != reserved.end()) {
        return std::unexpected("plugin name " + plugin.name + " is reserved by the shell");
    }
    if (std::ranges::any_of(plugins_, [&](const Plugin& p) { return p.name == plugin.name; })) {
        return std::unexpected("plugin " + plugin.name + " is already registered");
    }
    plugins_.push_back(std::move(plugin));
    return {};
}

// There is no name check, so a second facility with the same name would be hidden behind the
// first.
void PluginRegistry::add_facility(Plugin plugin) { plugins_.push_back(std::move(plugin)); }

const PluginOperation* PluginRegistry::find(std::string_view plugin, std::string_view operation) const {
    const auto p = std::ranges::find_if(plugins_, [&](const Plugin& x) { return x.name == plugin; });
    if (p == plugins_.end()) return nullptr;
    const auto op = p->operations.find(operation);
    // Returns null when the plugin or its operation is unknown. The pointer points into plugins_
    // and stays valid only until a later add or add_facility grows the vector.
    return op == p->operations.end() ? nullptr : &op->second;
}

bool PluginRegistry::runs_on_worker(std::string_view plugin, std::string_view operation) const {
    const auto p = std::ranges::find_if(plugins_, [&](const Plugin& x) { return x.name == plugin; });
    // An unknown plugin or operation gives false, the same answer as a main-thread operation.
    return p != plugins_.end() && std::ranges::find(p->worker_operations, operation) != p->worker_operations.end();
}

}  // namespace norvik::shell
