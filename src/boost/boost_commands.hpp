#pragma once
// Page commands of the boost engine.

#include "main/command_result.hpp"

#include <filesystem>

namespace norvik::boost {

CommandResult boost_on();
CommandResult boost_off();
CommandResult boost_status();
CommandResult set_auto_boost(bool on);

// Setup-hook step: reverts and deletes a journal left by an earlier run.
void recover_journal(const std::filesystem::path& data_dir);

}  // namespace norvik::boost
