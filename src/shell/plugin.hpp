#pragma once
// Shell plugins: named groups of operations that the page may call through
// the command channel ("plugin:<name>|<operation>"), as far as the grant admits.

#include "common/command_result.hpp"

#include <nlohmann/json.hpp>

#include <expected>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace norvik::shell {

// What plugins may ask of the running shell.
struct PluginContext {
    std::function<void(int code)> exit;  // ends the event loop with an exit code
    std::function<void()> restart;       // ends the event loop and starts the program again
};

using PluginOperation = std::function<CommandResult(const nlohmann::json& args, PluginContext& context)>;

struct Plugin {
    std::string name;
    std::map<std::string, PluginOperation, std::less<>> operations;
    // Operations that run on a worker thread (network work); the rest run on
    // the main thread.
    std::vector<std::string> worker_operations;
};

class PluginRegistry {
public:
    // Refuses an empty name, a name of the shell's own facilities and a second plugin of one name.
    std::expected<void, std::string> add(Plugin plugin);
    // The shell's own facilities, under their reserved names.
    void add_facility(Plugin plugin);
    const PluginOperation* find(std::string_view plugin, std::string_view operation) const;
    bool runs_on_worker(std::string_view plugin, std::string_view operation) const;

private:
    std::vector<Plugin> plugins_;
};

}  // namespace norvik::shell
