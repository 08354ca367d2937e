#pragma once
// A directory junction as `mklink /J` makes it.

#include "platform/sim/machine.hpp"

#include <expected>
#include <string>

namespace norvik::winsim {

// Linux: a symbolic link to the folder stands in for the junction. Windows:
// a mount-point reparse point (FSCTL_SET_REPARSE_POINT); where the system
// cannot hold one (Wine answers 50, not supported) nothing is made and the
// request is kept in the machine's junctions.json, {"LINK": "TARGET"}.
// Either way the target need not exist. The error is the system's message.
std::expected<void, std::string> make_junction(const sim::Machine& machine, const std::string& link,
                                               const std::string& target);

}  // namespace norvik::winsim
