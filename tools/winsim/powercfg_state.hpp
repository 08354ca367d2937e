#pragma once
// The simulated machine's power configuration, power.json:
//
//   {"active": "<scheme GUID>",
//    "schemes": [{"guid": "...", "name": "Balanced", "alias": "SCHEME_BALANCED",
//                 "values": {"<setting GUID>": {"ac": 40, "dc": 100}}}, ...],
//    "subgroups": [{"guid": "...", "name": "Processor power management", "alias": "SUB_PROCESSOR",
//                   "settings": [{"guid": "...", "name": "...", "alias": "CPMINCORES",
//                                 "min": 0, "max": 100, "increment": 1, "units": "%",
//                                 "hidden": true, "ac": 100, "dc": 100}]}]}
//
// GUIDs are lower case. Every scheme holds its own AC and DC value of each
// setting, as Windows does: a scheme's "values" member holds those it has
// been given, and a scheme without one uses the setting's "ac" and "dc".
// The hidden attribute belongs to the setting, whatever the scheme.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string_view>

namespace norvik::winsim::power {

inline constexpr const char* file = "power.json";

inline constexpr std::string_view balanced_guid = "381b4222-f694-41f0-9685-ff5bb260df2e";
inline constexpr std::string_view high_performance_guid = "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c";
inline constexpr std::string_view power_saver_guid = "a1841308-3541-4fab-bc81-f71556f20b4a";
inline constexpr std::string_view processor_subgroup_guid = "54533251-82be-4824-96c1-47b60b740d00";
inline constexpr std::string_view min_cores_setting_guid = "0cc5b647-c1df-4637-891a-dec35c318583";

// A fresh configuration: the three stock schemes, Balanced active, the
// core-parking minimum at 100 % and hidden.
nlohmann::json stock_config();

// 8-4-4-4-12 hexadecimal digits with hyphens, either case.
bool is_guid(std::string_view text);

// Members of the configuration found by GUID or alias (either case).
// "SCHEME_CURRENT" names the active scheme. nullptr when there is none.
nlohmann::json* find_scheme(nlohmann::json& config, std::string_view name);
nlohmann::json* find_subgroup(nlohmann::json& config, std::string_view name);
nlohmann::json* find_setting(nlohmann::json& subgroup, std::string_view name);

// The AC ("ac") or DC ("dc") value of a setting in a scheme.
std::uint32_t setting_value(const nlohmann::json& scheme, const nlohmann::json& setting,
                            const char* which);
void set_setting_value(nlohmann::json& scheme, const nlohmann::json& setting, const char* which,
                       std::uint32_t value);

}  // namespace norvik::winsim::power
