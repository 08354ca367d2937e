#pragma once
// The simulated registry as JSON, shared by the sim backend and winsim.
//
// registry.json: {"HKEY_CURRENT_USER": KEY, "HKEY_LOCAL_MACHINE": KEY}
// KEY:   {"name": "...", "values": [VALUE...], "keys": [KEY...]}
// VALUE: {"name": "...", "type": "REG_SZ" | ... | <number>, "data": "<hex bytes>"}
//
// Key and value names compare without regard to ASCII letter case and keep
// the case they were created with. Subkeys are kept sorted case-insensitively,
// the order in which Windows enumerates them.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvik::sim {

// "HKEY_CURRENT_USER" / "HKCU" / "HKEY_LOCAL_MACHINE" / "HKLM" -> the JSON member name.
[[nodiscard]] std::optional<std::string> hive_name(std::string_view text);

// Splits "A\B\C" at backslashes; empty pieces are dropped.
std::vector<std::string> split_key_path(std::string_view path);

// A fresh registry with both hives empty.
nlohmann::json empty_registry();
// `registry` with both hives present: a file that is not a registry object
// counts as empty, a hive that is not an object as an empty hive.
nlohmann::json normalized_registry(nlohmann::json registry);

// Finds a key below `key`; nullptr when a piece is missing.
nlohmann::json* find_key(nlohmann::json& key, const std::vector<std::string>& path);
// Finds or creates every piece.
nlohmann::json& create_key(nlohmann::json& key, const std::vector<std::string>& path);

nlohmann::json* find_value(nlohmann::json& key, std::string_view name);
void set_value(nlohmann::json& key, std::string_view name, std::uint32_t type,
               const std::vector<std::uint8_t>& data);
bool delete_value(nlohmann::json& key, std::string_view name);

std::uint32_t value_type(const nlohmann::json& value);
std::vector<std::uint8_t> value_data(const nlohmann::json& value);

std::string type_name(std::uint32_t type);
std::optional<std::uint32_t> type_from_name(std::string_view name);

}  // namespace norvik::sim
