#pragma once
// The outcome of one boost step, as the page shows it.

#include "common/command_result.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace norvik::boost {

struct AppliedStep {
    std::string id;
    std::string label;
    bool ok = false;
    std::string detail;
    bool operator==(const AppliedStep&) const = default;
};

AppliedStep step_ok(std::string_view id, std::string_view label, std::string_view detail);
AppliedStep step_failed(std::string_view id, std::string_view label, std::string_view detail);

// An array of {"id","label","ok","detail"} objects, keys in that order.
Json write_applied_steps(const std::vector<AppliedStep>& steps);

}  // namespace norvik::boost
