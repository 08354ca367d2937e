#pragma once
// Page commands of game setup and storage.

#include "common/command_result.hpp"

#include <string>
#include <vector>

namespace norvik::setup {

[[nodiscard]] CommandResult setup_scan();
[[nodiscard]] CommandResult set_tweak(const std::string& id, bool on);
[[nodiscard]] CommandResult clean_cache(const std::vector<std::string>& ids);
[[nodiscard]] CommandResult apply_preset(const std::string& id);
[[nodiscard]] CommandResult apply_auto_budget();
[[nodiscard]] CommandResult restore_setup_backups();
[[nodiscard]] CommandResult ramdisk_status();
[[nodiscard]] CommandResult ramdisk_enable();
[[nodiscard]] CommandResult ramdisk_disable();

// Setup-hook step: re-creates the RAM disk when it is enabled but gone.
void recover_ram_disk();

}  // namespace norvik::setup
