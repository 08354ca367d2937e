#pragma once
// One undo record of the restore journal, one variant per kind of lasting change.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace norvik::boost {

// The power scheme that was active before the boost.
struct PowerPlan {
    std::string old_guid;
    bool operator==(const PowerPlan&) const = default;
};

// A CpuPriorityClass value the boost set; `old` is absent when there was no
// usable 4-byte number before.
struct Ifeo {
    std::string exe;
    std::optional<std::uint32_t> old;
    bool operator==(const Ifeo&) const = default;
};

// A service the boost stopped.
struct Service {
    std::string name;
    bool was_running = false;
    bool operator==(const Service&) const = default;
};

// The core-parking minimum the boost replaced; absent when it could not be read.
struct CoreParking {
    std::optional<std::uint32_t> old_min_percent;
    bool operator==(const CoreParking&) const = default;
};

using Entry = std::variant<PowerPlan, Ifeo, Service, CoreParking>;
using Entries = std::vector<Entry>;

}  // namespace norvik::boost
