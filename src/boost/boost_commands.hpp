#pragma once
// Page commands of the boost engine.

#include "common/command_result.hpp"

#include <filesystem>

namespace norvik::boost {

[[nodiscard]] CommandResult boost_on();
[[nodiscard]] CommandResult boost_off();
[[nodiscard]] CommandResult boost_status();
[[nodiscard]] CommandResult set_auto_boost(bool on);

// Setup-hook step: reverts a journal left by an earlier run and deletes it,
// or keeps what could not be undone for the next try. A journal that reads
// as empty stays as it is.
void recover_journal(const std::filesystem::path& data_dir);

}  // namespace norvik::boost
