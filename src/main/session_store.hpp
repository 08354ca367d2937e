#pragma once
// The settings store: session.json in the data folder, one JSON object.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace norvik {

// Members in ascending byte order of their keys (nlohmann::json's std::map).
using SessionMap = nlohmann::json;

SessionMap session_load();
void session_save(const SessionMap& map);
// The value when it is a JSON string; absent otherwise.
std::optional<std::string> session_get(std::string_view key);
void session_set(std::string_view key, std::string_view value);

}  // namespace norvik
