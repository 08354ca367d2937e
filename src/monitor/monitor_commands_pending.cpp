/*
 * Every monitor command fails at once with the same message and does nothing else.
 */
#include "monitor/monitor_commands.hpp"

namespace norvik::monitor {

CommandResult monitor_start(const ResourceDirLookup&) { return command_failed("not available yet"); }
CommandResult monitor_stop() { return command_failed("not available yet"); }
CommandResult monitor_reset() { return command_failed("not available yet"); }
CommandResult monitor_stats() { return command_failed("not available yet"); }

}  // namespace norvik::monitor
