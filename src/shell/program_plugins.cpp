/*
 * Assembles the updater, process and opener plugins. The updater's settings are read once, when
 * the plugin is built. Every updater operation shares one UpdaterPlugin or, when the settings
 * failed, fails with their error. Errors become command failures and void results become JSON
 * null.
 */
#include "shell/program_plugins.hpp"

#include "shell/app_config.hpp"
#include "shell/plugins/opener.hpp"
#include "shell/plugins/updater_plugin.hpp"

#include <memory>

namespace norvik::shell {

namespace {

using Updater = plugins::UpdaterPlugin;

CommandResult answer(std::expected<void, std::string> done) {
    if (!done) return command_failed(done.error());
    return Json(nullptr);
}

CommandResult check(Updater& u) {
    auto found = u.check();
    if (!found) return command_failed(found.error());
    return *found;
}

CommandResult restart(const nlohmann::json&, PluginContext& context) {
    if (!context.restart) return command_failed("restart is not available");
    context.restart();
    return Json(nullptr);
}

CommandResult exit_program(const nlohmann::json& args, PluginContext& context) {
    int code = 0;
    // A missing or non-integer "code" leaves 0; with no exit hook the call still answers null.
    if (const auto c = args.find("code"); c != args.end() && c->is_number_integer()) code = c->get<int>();
    if (context.exit) context.exit(code);
    return Json(nullptr);
}

// https addresses only, handed to xdg-open (in a test build, to the program that NORVIK_URL_OPENER names).
CommandResult open_url(const nlohmann::json& args, PluginContext&) {
    const auto url = args.find("url");
    // A missing or non-string url is refused before the opener is reached.
    if (url == args.end() || !url->is_string()) return command_failed("open_url needs a url argument");
    return answer(plugins::open_url(url->get<std::string>()));
}

}  // namespace

Plugin updater_plugin() {
    // The settings come from the configuration's "updater" section.
    auto settings = plugins::program_updater_settings(make_app_config().plugins.value("updater", nlohmann::json()));
    std::shared_ptr<Updater> updater = settings ? std::make_shared<Updater>(std::move(*settings)) : nullptr;
    const std::string unavailable = settings ? std::string() : settings.error();
    // op adapts a function taking the Updater into a PluginOperation; the captureless lambdas
    // below convert to the function pointer it takes.
    auto op = [updater, unavailable](CommandResult (*call)(Updater&)) -> PluginOperation {
        return [updater, unavailable, call](const nlohmann::json&, PluginContext&) -> CommandResult {
            // A null updater means the settings failed, and unavailable holds that error.
            if (!updater) return command_failed(unavailable);
            return call(*updater);
        };
    };

    Plugin p{.name = "updater", .operations = {}, .worker_operations = {}};
    p.operations["check"] = op(check);
    p.operations["download"] = op([](Updater& u) { return answer(u.download()); });
    p.operations["install"] = op([](Updater& u) { return answer(u.install()); });
    p.operations["download_and_install"] = op([](Updater& u) { return answer(u.download_and_install()); });
    // Lists every operation registered so far, so a new updater operation must be added above this
    // loop to become a worker operation.
    for (const auto& [name, _] : p.operations) p.worker_operations.push_back(name);
    return p;
}

Plugin process_plugin() {
    return Plugin{.name = "process", .operations = {{"restart", restart}, {"exit", exit_program}}, .worker_operations = {}};
}

Plugin opener_plugin() { return Plugin{.name = "opener", .operations = {{"open_url", open_url}}, .worker_operations = {}}; }

}  // namespace norvik::shell
