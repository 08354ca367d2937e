#pragma once
// Page commands of the performance monitor.

#include "main/command_result.hpp"
#include "main/dispatcher.hpp"

namespace norvik::monitor {

[[nodiscard]] CommandResult monitor_start(const ResourceDirLookup& resource_dir);
[[nodiscard]] CommandResult monitor_stop();
[[nodiscard]] CommandResult monitor_reset();
[[nodiscard]] CommandResult monitor_stats();

}  // namespace norvik::monitor
