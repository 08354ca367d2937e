#pragma once
// Page commands of game setup and storage.

#include "main/command_result.hpp"

#include <string>
#include <vector>

namespace norvik::setup {

CommandResult setup_scan();
CommandResult set_tweak(const std::string& id, bool on);
CommandResult clean_cache(const std::vector<std::string>& ids);
CommandResult apply_preset(const std::string& id);
CommandResult apply_auto_budget();
CommandResult restore_setup_backups();
CommandResult ramdisk_status();
CommandResult ramdisk_enable();
CommandResult ramdisk_disable();

// Setup-hook step: re-creates the RAM disk when it is enabled but gone.
void recover_ram_disk();

}  // namespace norvik::setup
