#pragma once
// The page's command channel: POST ipc://localhost/<name> with the JSON
// argument object as body. Program commands go to the dispatcher; names of
// the form "plugin:<plugin>|<operation>" go to the shell's facilities and
// plugins, as far as the grant admits.

#include "main/dispatcher.hpp"
#include "shell/capability_grant.hpp"
#include "shell/plugin.hpp"

#include <cstddef>
#include <cstdint>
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

// No command's arguments come near this (the largest are a few hundred
// bytes); a longer body is refused with 413 and read no further.
inline constexpr std::size_t max_body_bytes = std::size_t{1} << 20;

// The refusal a request earns from its method and headers alone, decided
// before its body is read: 405 for a method other than POST or OPTIONS, 403
// when a check fails, 413 when the declared length passes max_body_bytes.
// Absent when the body is worth reading.
std::optional<ChannelReply> refuse_before_body(const Channel& channel, const ChannelRequest& request,
                                               std::optional<std::uint64_t> declared_length);

// The 413 reply for a body that grows past max_body_bytes while it is read.
ChannelReply body_too_large();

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
// 403 when a check refuses the request, 413 for a body past the cap
// (nothing runs then).
ChannelRoute route_channel(const Channel& channel, const ChannelRequest& request);

// "%XX" escapes decoded; absent on a malformed escape.
std::optional<std::string> percent_decode(std::string_view text);

}  // namespace norvik::shell
