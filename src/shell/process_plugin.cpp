/*
 * Registers the "process" plugin with restart and exit operations that call the context's hooks.
 * restart fails when no hook is set, while exit answers null either way.
 */
#include "shell/plugin.hpp"

namespace norvik::shell {

namespace {

CommandResult restart(const nlohmann::json&, PluginContext& context) {
    if (!context.restart) return command_failed("restart is not available");
    context.restart();
    return Json(nullptr);
}

CommandResult exit_program(const nlohmann::json& args, PluginContext& context) {
    int code = 0;
    // A missing or non-integer "code" leaves the exit code at 0.
    if (const auto c = args.find("code"); c != args.end() && c->is_number_integer()) code = c->get<int>();
    if (context.exit) context.exit(code);
    return Json(nullptr);
}

}  // namespace

Plugin process_plugin() {
    return Plugin{.name = "process", .operations = {{"restart", restart}, {"exit", exit_program}}, .worker_operations = {}};
}

}  // namespace norvik::shell
