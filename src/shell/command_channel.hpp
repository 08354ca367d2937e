#pragma once
// The page's command channel: POST ipc://localhost/<name> with the JSON
// argument object as body. Program commands go to the dispatcher; names of
// the form "plugin:<plugin>|<operation>" go to the shell's facilities and
// plugins, as far as the grant admits.

#include "main/dispatcher.hpp"
#include "shell/capability_grant.hpp"
#include "shell/plugin.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace norvik::shell {

struct ChannelRequest {
    std::string method;
    std::string path;  // the URI's path, "/" + percent-encoded name
    std::optional<std::string> key;
    std::optional<std::string> origin;
    std::string webview_label;
    std::string body;
};

struct ChannelReply {
    int status = 200;
    std::string body;  // JSON text; empty for a preflight
    bool preflight = false;
};

using CommandHandler = std::function<std::optional<PageAnswer>(const PageRequest&)>;

struct Channel {
    std::string key;
    const CapabilityGrant* grant = nullptr;
    const PluginRegistry* facilities = nullptr;  // the shell's own (app, window, ...)
    const PluginRegistry* plugins = nullptr;
    PluginContext* plugin_context = nullptr;
    CommandHandler commands;
    ResourceDirLookup resource_dir;
};

// The checks every request passes before anything runs: the key, the
// application origin and the web view "main".
std::expected<void, std::string> check_request(const ChannelRequest& request, std::string_view key);

// A request's way: its reply, or work that makes the reply: a plugin's
// network operation for a worker thread, or a program command for the
// command thread.
struct ChannelRoute {
    std::optional<ChannelReply> reply;
    std::function<ChannelReply()> worker;
    std::function<ChannelReply()> command = {};
};

// Checks the request and serves a shell operation on the calling (main)
// thread; a worker operation or a program command it hands back as work.
// Replies: 200 with the JSON answer, 400 with the error as a JSON string,
// 403 when a check refuses the request (nothing runs then).
ChannelRoute route_channel(const Channel& channel, const ChannelRequest& request);

// "%XX" escapes decoded; absent on a malformed escape.
std::optional<std::string> percent_decode(std::string_view text);

}  // namespace norvik::shell
