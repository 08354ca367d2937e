/*
 * Turns one ipc request from the page into either an immediate reply or deferred work.
 * route_channel first refuses bad methods, keys, origins and windows, as well as oversized or
 * malformed input. It then splits on the name: names starting with plugin: are admitted by the
 * grant and served from the plugin or facility registries, either on the calling thread or as
 * worker work, and every other name becomes a job that calls the command handler. Each failure
 * becomes a reply with a status and a JSON string body, and an exception becomes a 500 reply.
 */
#include "shell/command_channel.hpp"

#include "base/hex.hpp"
#include "common/json_text.hpp"
#include "shell/app_origin.hpp"

#include <sodium.h>

namespace norvik::shell {

namespace {

constexpr std::string_view plugin_prefix = "plugin:";

// Every refusal carries its message as a JSON string body and is never marked as a preflight.
ChannelReply refuse(int status, std::string_view why) { return {status, json_string_text(why), false}; }

ChannelReply args_too_large() {
    return refuse(413, "request refused: the arguments are longer than " + std::to_string(max_args_bytes) + " bytes");
}

ChannelReply answer(const CommandResult& result) {
    if (!result) return refuse(400, result.error());
    return {200, compact_json_text(*result), false};
}

ChannelReply internal_error(std::string_view what) { return refuse(500, "internal error: " + std::string(what)); }

// What escapes the work of a request ends as a 500 reply here, never in the
// C callback of the web view that called it.
template <class Work, class Failure>
auto guarded(const Work& work, const Failure& on_failure) -> decltype(work()) {
    try {
        return work();
    } catch (const std::exception& error) {
        return on_failure(error.what());
    } catch (...) {
        return on_failure("unknown exception");
    }
}

bool same_key(std::string_view given, std::string_view key) {
    // Lengths are compared first; sodium_memcmp then compares the bytes in a time that does not
    // depend on where they differ.
    return given.size() == key.size() && sodium_memcmp(given.data(), key.data(), key.size()) == 0;
}

ChannelRoute serve_plugin(const Channel& channel, const ChannelRequest& request, std::string_view name,
                          const nlohmann::json& args) {
    const auto bar = name.find('|');
    if (bar == std::string_view::npos) return {refuse(400, not_found_text(name)), {}};
    // For plugin:updater|check the bar sits at 14, which gives group updater (offset 7, length 7)
    // and operation check.
    const auto group = name.substr(plugin_prefix.size(), bar - plugin_prefix.size());
    const auto operation = name.substr(bar + 1);
    // The origin is copied into a local string because OperationCall holds only views.
    const std::string origin = request.origin.value_or("");
    const OperationCall call{group, operation, request.webview_label, origin, args};
    if (auto admitted = admit(*channel.grant, call); !admitted) return {refuse(400, admitted.error()), {}};
    // Plugins are looked up before the shell's facilities, so a plugin entry with the same group
    // and operation is the one that runs.
    const PluginOperation* op = channel.plugins->find(group, operation);
    if (op == nullptr) op = channel.facilities->find(group, operation);
    if (op == nullptr) {
        return {refuse(400, std::string(group) + "|" + std::string(operation) + " is not provided by this shell"), {}};
    }
    if (channel.plugins->runs_on_worker(group, operation)) {
        PluginContext* context = channel.plugin_context;
        // The worker lambda copies the operation pointer, the arguments and the context pointer,
        // so it does not depend on the request once this returns.
        return {std::nullopt, [op, args, context] { return guarded([&] { return answer((*op)(args, *context)); }, internal_error); }};
    }
    return {answer((*op)(args, *channel.plugin_context)), {}};
}

ChannelReply serve_command(const Channel& channel, const std::string& name, PageArgs args) {
    const PageRequest page_request{name, std::move(args), channel.resource_dir};
    const auto reply = channel.commands(page_request);
    if (!reply) return refuse(400, not_found_text(name));
    // A found command replies with its own JSON text: 200 when it reports ok, 400 otherwise. An
    // unknown name gets 400.
    return {reply->ok ? 200 : 400, reply->json, false};
}

// The command runs later on the command thread; the channel outlives it.
ChannelRoute command_route(const Channel& channel, std::string name, PageArgs args) {
    return {std::nullopt, {}, [&channel, name = std::move(name), args = std::move(args)] {
        return guarded([&] { return serve_command(channel, name, args); }, internal_error);
    }};
}

}  // namespace

std::optional<std::string> percent_decode(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both hex digits must exist: for a%4, the escape at index 1 gives 1 + 2 >= 3, so the text
        // is refused, while a%2Fb decodes to a/b. A plus sign stays a plus sign.
        if (i + 2 >= text.size()) return std::nullopt;
        const int hi = hex_digit(text[i + 1]);
        const int lo = hex_digit(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

std::expected<void, std::string> check_request(const ChannelRequest& request, std::string_view key) {
    if (!request.key || !same_key(*request.key, key)) return std::unexpected("request refused: invalid invoke key");
    if (!request.origin || *request.origin != app_origin) {
        return std::unexpected("request refused: origin " + request.origin.value_or("(none)") + " is not allowed");
    }
    if (request.webview_label != "main") return std::unexpected("request refused: not from the main window");
    return {};
}

std::optional<ChannelReply> refuse_request(const Channel& channel, const ChannelRequest& request) {
    // A preflight passes without the key, origin and window checks.
    if (request.method == "OPTIONS") return std::nullopt;
    if (request.method != "GET") return refuse(405, "request refused: only GET is served");
    if (auto checked = check_request(request, channel.key); !checked) return refuse(403, checked.error());
    return std::nullopt;
}

std::expected<std::string, ChannelReply> channel_args(std::optional<std::string_view> header) {
    if (!header) return std::string();
    // The cap applies to the encoded header, before any decoding work.
    if (header->size() > max_args_bytes) return std::unexpected(args_too_large());
    auto text = percent_decode(*header);
    if (!text) return std::unexpected(refuse(400, "request refused: malformed arguments"));
    return std::move(*text);
}

namespace {

ChannelRoute route_checked(const Channel& channel, const ChannelRequest& request) {
    // A preflight gets an empty 204 reply marked as a preflight.
    if (request.method == "OPTIONS") return {ChannelReply{204, "", true}, {}};
    if (auto refused = refuse_request(channel, request)) return {std::move(refused), {}};
    // request.args is the decoded text, so it is held to the same cap again here.
    if (request.args.size() > max_args_bytes) return {args_too_large(), {}};
    // A path of just / has no name after the slash.
    if (request.path.size() < 2 || request.path[0] != '/') return {refuse(400, "request refused: no command name"), {}};
    const auto name = percent_decode(std::string_view(request.path).substr(1));
    if (!name || name->empty()) return {refuse(400, "request refused: malformed command name"), {}};
    PageArgs args = page_args(request.args);
    if (!name->starts_with(plugin_prefix)) return command_route(channel, std::move(*name), std::move(args));
    const auto* object = std::get_if<nlohmann::json>(&args);
    // For a plugin name, anything other than a JSON object from page_args is refused, whereas
    // program commands take their arguments as page_args gives them.
    if (object == nullptr || !object->is_object()) {
        return {refuse(400, "invalid args for command `" + *name + "`: expected a JSON object"), {}};
    }
    return serve_plugin(channel, request, *name, *object);
}

}  // namespace

ChannelRoute route_channel(const Channel& channel, const ChannelRequest& request) {
    const auto failed = [](std::string_view what) { return ChannelRoute{internal_error(what), {}}; };
    // Any exception thrown while routing becomes a 500 reply instead of leaving this function.
    return guarded([&] { return route_checked(channel, request); }, failed);
}

}  // namespace norvik::shell
