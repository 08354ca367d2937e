#include "shell/plugin.hpp"
#include "shell/plugins/opener.hpp"

namespace norvik::shell {

namespace {

CommandResult open_url_operation(const nlohmann::json& args, PluginContext&) {
    const auto url = args.find("url");
    if (url == args.end() || !url->is_string()) return command_failed("open_url needs a url argument");
    if (auto opened = open_url(url->get<std::string>()); !opened) return command_failed(opened.error());
    return Json(nullptr);
}

}  // namespace

// The opener of the plugins library: https addresses only, handed to
// xdg-open or to the program that NORVIK_URL_OPENER names.
std::expected<void, std::string> open_url(std::string_view url) { return plugins::open_url(url); }

Plugin opener_plugin() { return Plugin{.name = "opener", .operations = {{"open_url", open_url_operation}}, .worker_operations = {}}; }

}  // namespace norvik::shell
