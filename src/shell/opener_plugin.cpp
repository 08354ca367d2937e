#include "shell/plugin.hpp"

#include <gio/gio.h>

#include <cstdlib>
#include <memory>

namespace norvik::shell {

namespace {

using ErrorPtr = std::unique_ptr<GError, decltype(&g_error_free)>;

std::expected<void, std::string> spawn_opener(const char* program, const std::string& url) {
    const char* argv[] = {program, url.c_str(), nullptr};
    GError* raw = nullptr;
    const bool ok = g_spawn_async(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                                  nullptr, &raw);
    const ErrorPtr error(raw, &g_error_free);
    if (!ok) return std::unexpected(std::string("cannot run the opener: ") + error->message);
    return {};
}

std::expected<void, std::string> launch_default(const std::string& url) {
    GError* raw = nullptr;
    const bool ok = g_app_info_launch_default_for_uri(url.c_str(), nullptr, &raw);
    const ErrorPtr error(raw, &g_error_free);
    if (!ok) return std::unexpected(std::string("cannot open ") + url + ": " + error->message);
    return {};
}

CommandResult open_url_operation(const nlohmann::json& args, PluginContext&) {
    const auto url = args.find("url");
    if (url == args.end() || !url->is_string()) return command_failed("open_url needs a url argument");
    if (auto opened = open_url(url->get<std::string>()); !opened) return command_failed(opened.error());
    return Json(nullptr);
}

}  // namespace

std::expected<void, std::string> open_url(std::string_view url) {
    const std::string text(url);
    if (!text.starts_with("https://") || text.size() == 8) {
        return std::unexpected("only https addresses are opened: " + text);
    }
    if (const char* program = std::getenv("NORVIK_URL_OPENER"); program != nullptr && *program != '\0') {
        return spawn_opener(program, text);
    }
    return launch_default(text);
}

Plugin opener_plugin() { return Plugin{.name = "opener", .operations = {{"open_url", open_url_operation}}, .worker_operations = {}}; }

}  // namespace norvik::shell
