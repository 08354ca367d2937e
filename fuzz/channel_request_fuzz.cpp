// Fuzzes the command channel's request handling: method, path (the
// percent-encoded name), key, origin, web view and arguments. Every reply must be
// JSON text (empty only for a preflight), whatever the bytes.
#include "shell/capability_grant.hpp"
#include "shell/command_channel.hpp"
#include "serve_channel.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace norvik;

constexpr std::string_view key = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// The next field of the input, up to a NUL byte.
std::string take(std::string_view& rest) {
    const auto end = rest.find('\0');
    std::string field(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    return field;
}

// A field that is often the expected value, so the checks are passed too.
std::optional<std::string> usually(std::string field, std::string_view expected) {
    if (field.empty()) return std::nullopt;
    if (field == "=") return std::string(expected);
    return field;
}

struct Harness {
    shell::PluginRegistry plugins;
    shell::PluginRegistry facilities;
    shell::PluginContext context;
    shell::Channel channel;

    Harness() {
        const shell::PluginOperation echo = [](const nlohmann::json& args, shell::PluginContext&) -> CommandResult {
            return Json(args.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        };
        shell::Plugin updater{.name = "updater", .operations = {{"check", echo}}, .worker_operations = {"check"}};
        (void)plugins.add(updater);
        shell::Plugin process{.name = "process", .operations = {{"restart", echo}}, .worker_operations = {}};
        (void)plugins.add(process);
        // The dispatcher's own argument check, without running any command.
        const shell::CommandHandler commands = [](const PageRequest& request) -> std::optional<PageAnswer> {
            if (request.name.size() % 3 == 0) return std::nullopt;
            if (const auto* args = std::get_if<nlohmann::json>(&request.args)) {
                return page_answer(Json::parse(args->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
            }
            return page_answer(command_failed(request.name));
        };
        channel = shell::Channel{std::string(key), &shell::capability_grant(), &facilities, &plugins, &context,
                                 commands, {}};
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Harness harness;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    shell::ChannelRequest request;
    request.method = take(rest);
    if (request.method == "=") request.method = "GET";
    request.path = "/" + take(rest);
    request.key = usually(take(rest), key);
    request.origin = usually(take(rest), "norvik://localhost");
    request.webview_label = take(rest);
    if (request.webview_label.empty()) request.webview_label = "main";
    request.args = std::string(rest);

    const shell::ChannelReply reply = shell::serve_channel(harness.channel, request);
    if (reply.preflight) return 0;
    if (!nlohmann::json::accept(reply.body)) std::abort();
    return 0;
}
