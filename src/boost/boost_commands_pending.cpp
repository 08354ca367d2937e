/*
 * Stands in for the boost commands: each of the four returns a failed result saying "not available
 * yet", and recover_journal does nothing.
 */
#include "boost/boost_commands.hpp"

namespace norvik::boost {

CommandResult boost_on() { return command_failed("not available yet"); }
CommandResult boost_off() { return command_failed("not available yet"); }
CommandResult boost_status() { return command_failed("not available yet"); }
CommandResult set_auto_boost(bool) { return command_failed("not available yet"); }
void recover_journal(const std::filesystem::path&) {}

}  // namespace norvik::boost
