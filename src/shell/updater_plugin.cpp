#include "shell/plugin.hpp"

namespace norvik::shell {

namespace {

CommandResult not_yet(const nlohmann::json&, PluginContext&) {
    return command_failed("the updater is not available in this build");
}

}  // namespace

Plugin updater_plugin() {
    Plugin p{.name = "updater", .operations = {}, .worker_operations = {}};
    for (const char* op : {"check", "download", "install", "download_and_install"}) {
        p.operations[op] = not_yet;
        p.worker_operations.emplace_back(op);
    }
    return p;
}

}  // namespace norvik::shell
