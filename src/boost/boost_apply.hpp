#pragma once
// The session boost as one run of its steps.

#include "boost/applied_step.hpp"

#include <expected>
#include <string>
#include <vector>

namespace norvik::boost {

// The seven step records (power_plan, priority, svc_wuauserv, svc_BITS,
// core_parking, timer, standby), or "Boost already active".
std::expected<std::vector<AppliedStep>, std::string> apply_boost();

}  // namespace norvik::boost
