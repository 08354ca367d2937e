#pragma once
// The standby-memory janitor: a thread that watches physical memory while a
// boost is on and purges the standby list when memory runs low.

#include "boost/boost_waits.hpp"

#include <cstdint>
#include <expected>
#include <string>

namespace norvik::boost {

// The figures of one cycle, in whole MiB and percent (divisions truncate).
struct MemoryFigures {
    std::uint64_t total_mb = 0;
    std::uint64_t avail_mb = 0;
    std::uint64_t reserve_mb = 0;  // a twentieth of the memory
    std::uint64_t spare_mb = 0;    // available beyond the reserve
    std::uint64_t free_pct = 0;
    std::uint64_t spare_pct = 0;
};

// total_mb must not be 0 for the percentages; they are 0 then.
MemoryFigures memory_figures(std::uint64_t total_bytes, std::uint64_t avail_bytes);
bool purge_due(const MemoryFigures& figures);

// One reading of the memory status and, when due, a purge.
void janitor_cycle();

// The loop of the janitor thread: a cycle, then the sliced wait, until the
// janitor is told to stop.
void standby_janitor(const BoostWaits& waits);

// Marks the janitor running and starts the one janitor thread with these
// waits (an earlier thread is stopped and joined first). The error text when
// no thread can be made.
[[nodiscard]] std::expected<void, std::string> start_janitor(const BoostWaits& waits);
// Tells the janitor to stop, wakes the thread from its wait and joins it.
void stop_janitor();
// True from start_janitor until stop_janitor (or a failed start).
[[nodiscard]] bool janitor_running();

}  // namespace norvik::boost
