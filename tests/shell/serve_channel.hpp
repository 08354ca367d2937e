#pragma once
// The command channel without the window's threads: route_channel with any
// worker or command part run at once, on the calling thread.

#include "shell/command_channel.hpp"

#include <utility>

namespace norvik::shell {

inline ChannelReply serve_channel(const Channel& channel, const ChannelRequest& request) {
    auto route = route_channel(channel, request);
    if (route.reply) return std::move(*route.reply);
    if (route.command) return route.command();
    return route.worker();
}

}  // namespace norvik::shell
