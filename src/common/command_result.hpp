#pragma once
// The outcome of one page command: a JSON value (null for commands without a
// result), or a plain error text that the page shows unchanged.

#include <nlohmann/json.hpp>

#include <expected>
#include <string>

namespace norvik {

using Json = nlohmann::ordered_json;
using CommandResult = std::expected<Json, std::string>;

inline CommandResult command_failed(std::string text) { return std::unexpected(std::move(text)); }

}  // namespace norvik
