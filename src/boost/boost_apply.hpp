#pragma once
// The session boost as one run of its steps.

#include "boost/applied_step.hpp"

#include <expected>
#include <string>
#include <vector>

namespace norvik::boost {

// The seven step records (power_plan, priority, svc_wuauserv, svc_BITS,
// core_parking, timer, standby); "Boost already active" while journal.json
// holds entries (this or another instance boosted), DAMAGED_JOURNAL while it
// cannot be read, or the error text when the journal's lock cannot be taken.
[[nodiscard]] std::expected<std::vector<AppliedStep>, std::string> apply_boost();

}  // namespace norvik::boost
