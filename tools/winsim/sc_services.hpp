#pragma once
// The simulated machine's services, services.json:
//
//   {"services": [{"name": "wuauserv", "type": 32, "state": "RUNNING", "pid": 1204,
//                  "stop_ms": 0, "start_ms": 0, "refuses_stop": false,
//                  "pending_until_ms": 0}]}
//
// state is "STOPPED", "START_PENDING", "STOP_PENDING" or "RUNNING"; type is
// the service type (16 own process, 32 shared process). A stop leaves the
// service STOP_PENDING until `stop_ms` milliseconds have passed
// (pending_until_ms, Unix time in ms), a start START_PENDING for `start_ms`;
// 0 settles at the next look. A service with refuses_stop does not accept
// the stop control and keeps running.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string_view>

namespace norvik::winsim::services {

inline constexpr const char* file = "services.json";

// wuauserv and BITS, both running, stopping at once when asked.
nlohmann::json stock_services();

// By name, either case; nullptr when there is none.
nlohmann::json* find_service(nlohmann::json& config, std::string_view name);

std::uint64_t now_ms();

// A pending state whose time has come becomes STOPPED or RUNNING.
void settle(nlohmann::json& service, std::uint64_t now);

}  // namespace norvik::winsim::services
