#pragma once
// Page commands of the performance monitor.

#include "main/command_result.hpp"
#include "main/dispatcher.hpp"

namespace norvik::monitor {

CommandResult monitor_start(const ResourceDirLookup& resource_dir);
CommandResult monitor_stop();
CommandResult monitor_reset();
CommandResult monitor_stats();

}  // namespace norvik::monitor
