#pragma once
// Page commands of the RAM disk for the server cache, and its start-up step.

#include "common/command_result.hpp"

namespace norvik::setup {

[[nodiscard]] CommandResult ramdisk_status();
[[nodiscard]] CommandResult ramdisk_enable();
[[nodiscard]] CommandResult ramdisk_disable();

// Start-up step: re-creates the RAM disk when it is enabled but gone.
void recover_ram_disk();

}  // namespace norvik::setup
