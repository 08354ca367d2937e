/*
 * Builds the updater plugin from the configuration's updater section. When the settings parse, one
 * shared updater serves all four operations. When they do not, every operation fails with the
 * settings error. Each operation ignores its arguments, turns the updater's result into JSON or a
 * command failure, and is listed as a worker operation.
 */
#include "shell/app_config.hpp"
#include "shell/plugin.hpp"
#include "shell/plugins/updater_plugin.hpp"

#include <memory>

namespace norvik::shell {

namespace {

using Updater = plugins::UpdaterPlugin;

// A completed step has no data to report, so success answers JSON null.
CommandResult answer(std::expected<void, std::string> done) {
    if (!done) return command_failed(done.error());
    return Json(nullptr);
}

CommandResult check(Updater& u) {
    auto found = u.check();
    if (!found) return command_failed(found.error());
    return *found;
}

}  // namespace

Plugin updater_plugin() {
    // The settings come from the configuration's "updater" section.
    auto settings = plugins::program_updater_settings(make_app_config().plugins.value("updater", nlohmann::json()));
    std::shared_ptr<Updater> updater = settings ? std::make_shared<Updater>(std::move(*settings)) : nullptr;
    const std::string unavailable = settings ? std::string() : settings.error();
    auto op = [updater, unavailable](CommandResult (*call)(Updater&)) -> PluginOperation {
        return [updater, unavailable, call](const nlohmann::json&, PluginContext&) -> CommandResult {
            if (!updater) return command_failed(unavailable);
            return call(*updater);
        };
    };

    Plugin p{.name = "updater", .operations = {}, .worker_operations = {}};
    p.operations["check"] = op(check);
    p.operations["download"] = op([](Updater& u) { return answer(u.download()); });
    p.operations["install"] = op([](Updater& u) { return answer(u.install()); });
    p.operations["download_and_install"] = op([](Updater& u) { return answer(u.download_and_install()); });
    for (const auto& [name, _] : p.operations) p.worker_operations.push_back(name);
    return p;
}

}  // namespace norvik::shell
