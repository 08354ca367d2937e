/*
 * Defines each command that setup_commands.hpp declares as a failure with the text "not available
 * yet", and recover_ram_disk as a step that does nothing. Each shares its name and signature with
 * a command defined in the other setup files, so a program links either this file or those, never
 * both.
 */
#include "setup/setup_commands.hpp"

namespace norvik::setup {

CommandResult setup_scan() { return command_failed("not available yet"); }
CommandResult set_tweak(const std::string&, bool) { return command_failed("not available yet"); }
CommandResult clean_cache(const std::vector<std::string>&) { return command_failed("not available yet"); }
CommandResult apply_preset(const std::string&) { return command_failed("not available yet"); }
CommandResult apply_auto_budget() { return command_failed("not available yet"); }
CommandResult restore_setup_backups() { return command_failed("not available yet"); }
CommandResult ramdisk_status() { return command_failed("not available yet"); }
CommandResult ramdisk_enable() { return command_failed("not available yet"); }
CommandResult ramdisk_disable() { return command_failed("not available yet"); }
void recover_ram_disk() {}

}  // namespace norvik::setup
