#pragma once
// The boost session of the process, behind its own mutex.

#include "boost/applied_step.hpp"
#include "common/guarded.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace norvik::boost {

// The steps this process applied and when, from its boost_on until its boost_off;
// and what the start-up revert found, kept for the page until a revert ends
// cleanly.
struct BoostState {
    std::optional<std::vector<AppliedStep>> applied;
    std::uint64_t started_secs = 0;
    // The session's boost left entries in the journal: should the journal
    // vanish with no revert on record, it was deleted under the boost.
    bool journaled = false;
    std::vector<std::string> startup_notices;

    bool session_exists() const { return applied.has_value(); }
};

using GuardedBoostState = Guarded<BoostState>;

GuardedBoostState& boost_state();

// Whole seconds since 1970-01-01 00:00 UTC; 0 for an earlier time.
std::uint64_t unix_secs(std::chrono::system_clock::time_point time);
// now - started, or 0 when that would be negative.
std::uint64_t elapsed_secs(std::uint64_t now_secs, std::uint64_t started_secs);

}  // namespace norvik::boost
