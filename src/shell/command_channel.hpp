#pragma once
// The page's command channel: GET ipc://localhost/<name> with the JSON
// argument object, percent-encoded, in the Norvik-Args header. Program
// commands go to the dispatcher; names of the form "plugin:<plugin>|<operation>"
// go to the shell's facilities and plugins, as far as the grant admits.
//
// A request body is never read: WebKit cannot hand over one that refers to a
// blob (a Blob, a File, a FormData holding either; it would have to resolve
// it in the network process) and crashes when asked to. Only GET is served,
// and a GET cannot carry a body, so a request with any body is refused from
// its method alone.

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
    std::string args;  // the argument object's JSON text, decoded (channel_args)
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
// bytes); a longer Norvik-Args header is refused with 413 and not decoded.
inline constexpr std::size_t max_args_bytes = std::size_t{1} << 20;

// The refusal a request earns from its method and key, origin and web view:
// 405 for a method other than GET or OPTIONS, 403 when a check fails. Absent
// when the request is to be served.
std::optional<ChannelReply> refuse_request(const Channel& channel, const ChannelRequest& request);

// The arguments' JSON text from the Norvik-Args header as sent (absent: none,
// which reads as {}): 413 past max_args_bytes, 400 for a malformed escape.
std::expected<std::string, ChannelReply> channel_args(std::optional<std::string_view> header);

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
// 403 or 405 when refuse_request refuses it, 413 for arguments past the cap
// (nothing runs then).
ChannelRoute route_channel(const Channel& channel, const ChannelRequest& request);

// "%XX" escapes decoded; absent on a malformed escape.
std::optional<std::string> percent_decode(std::string_view text);

}  // namespace norvik::shell
