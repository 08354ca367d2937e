/*
 * Holds the one process-wide boost state and two clock helpers that turn times into whole seconds
 * and never give a negative result.
 */
#include "boost/boost_state.hpp"

namespace norvik::boost {

GuardedBoostState& boost_state() {
    // A function-local static: it is built on the first call, and C++ makes that first build
    // thread-safe.
    static GuardedBoostState state;
    return state;
}

std::uint64_t unix_secs(std::chrono::system_clock::time_point time) {
    const auto since_epoch = time.time_since_epoch();
    // A time before the epoch would give a negative count, which the unsigned cast would wrap, so
    // it becomes 0.
    if (since_epoch.count() < 0) return 0;
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count());
}

std::uint64_t elapsed_secs(std::uint64_t now_secs, std::uint64_t started_secs) {
    // If the clock went back (started 100, now 90), the result is 0 rather than a wrapped huge
    // value.
    return now_secs > started_secs ? now_secs - started_secs : 0;
}

}  // namespace norvik::boost
