#pragma once
// The time-outs a ToolRunScope remembers, for the backends' run_tool.

#include "platform/platform.hpp"

#include <optional>
#include <string_view>

namespace norvik::platform::detail {

// The error of the scope's earlier run of `program` that reached its limit;
// none outside a scope.
std::optional<OsError> earlier_timeout(std::string_view program);
// A run of `program` reached its limit; remembered while a scope lasts.
void remember_timeout(std::string_view program, const OsError& error);

}  // namespace norvik::platform::detail
