#pragma once
// Page commands of the performance monitor.

#include "common/command_result.hpp"
#include "common/resource_dir.hpp"

namespace norvik::monitor {

[[nodiscard]] CommandResult monitor_start(const ResourceDirLookup& resource_dir);
[[nodiscard]] CommandResult monitor_stop();
[[nodiscard]] CommandResult monitor_reset();
[[nodiscard]] CommandResult monitor_stats();

}  // namespace norvik::monitor
