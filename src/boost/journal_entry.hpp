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

// A registry value as it was: its type and raw bytes.
struct OldValue {
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    bool operator==(const OldValue&) const = default;
};

// A 4-byte little-endian REG_DWORD.
OldValue dword_value(std::uint32_t number);

// A CpuPriorityClass value the boost set. `old` is absent when there was no
// such value. The two flags tell whether the executable's key and its
// PerfOptions key existed before; journals written without them leave them
// absent, and the revert then removes either key only when it is empty.
struct Ifeo {
    std::string exe;
    std::optional<OldValue> old;
    std::optional<bool> key_existed;
    std::optional<bool> perf_options_existed;
    bool operator==(const Ifeo&) const = default;
};

// A service the boost stopped.
struct Service {
    std::string name;
    bool was_running = false;
    bool operator==(const Service&) const = default;
};

// The core-parking minimum the boost replaced in the scheme `scheme` (a GUID;
// empty in older journals, meaning the active scheme); the value is absent
// when it could not be read. `was_hidden` tells whether the setting was
// hidden, absent when that is not known.
struct CoreParking {
    std::optional<std::uint32_t> old_min_percent;
    std::string scheme;
    std::optional<bool> was_hidden;
    bool operator==(const CoreParking&) const = default;
};

using Entry = std::variant<PowerPlan, Ifeo, Service, CoreParking>;
using Entries = std::vector<Entry>;

}  // namespace norvik::boost
