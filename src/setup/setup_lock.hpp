#pragma once
// The lock that every read-change-write of the game's files, their backups
// and the RAM disk holds for its whole work, between processes.

#include "platform/platform.hpp"

#include <expected>
#include <string>

namespace norvik::setup {

// setup.lock in the data folder; waits while another process holds it.
[[nodiscard]] std::expected<platform::FileLock, std::string> setup_lock();

}  // namespace norvik::setup
