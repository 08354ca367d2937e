#pragma once
// What the boost changes on a test machine, read straight from its state
// files, and the changes a test makes before a boost.

#include "../support/test_machine.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace norvik::boost::testing_support {

inline constexpr const char* ifeo_key =
    "HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options";
inline constexpr const char* balanced_guid = "381b4222-f694-41f0-9685-ff5bb260df2e";
inline constexpr const char* high_perf_guid = "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c";

// {"active": GUID, "min_cores_ac": {scheme GUID: N, ...}, "min_cores_hidden": bool}
nlohmann::json power_state(const test::TestMachine& machine);
// {"wuauserv": "RUNNING", ...}, pending states that have run their time settled.
nlohmann::json service_states(const test::TestMachine& machine);
// The Image File Execution Options key of registry.json, with everything below it.
nlohmann::json ifeo_tree(const test::TestMachine& machine);
// All three, for comparing a machine before and after.
nlohmann::json boost_snapshot(const test::TestMachine& machine);

// "powercfg /getactivescheme", "sc stop BITS", ... from tools.log.
std::vector<std::string> tool_runs(const test::TestMachine& machine);

// The core-parking minimum of every scheme without its own value.
void set_min_cores(const test::TestMachine& machine, unsigned value);
// The core-parking minimum of one scheme.
void set_min_cores_of(const test::TestMachine& machine, const std::string& scheme_guid, unsigned value);
void set_service(const test::TestMachine& machine, const std::string& name, const nlohmann::json& changes);
// `winsim reg set` below the executable's PerfOptions key.
void set_priority_value(const test::TestMachine& machine, const std::string& exe, const std::string& type,
                        const std::string& value);
// The entries of journal.json as JSON; null when there is no file.
nlohmann::json journal_json(const test::TestMachine& machine);

// Replaces the "faults" object of machine.json.
void set_faults(const test::TestMachine& machine, const nlohmann::json& faults);

// The JSON of an "ok ..." line; fails the test for anything else.
nlohmann::json ok_json(const std::string& line);

}  // namespace norvik::boost::testing_support
