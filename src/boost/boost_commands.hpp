#pragma once
// Page commands of the boost engine.

#include "boost/restore_warnings.hpp"
#include "common/command_result.hpp"

#include <filesystem>

namespace norvik::boost {

[[nodiscard]] CommandResult boost_on();
[[nodiscard]] CommandResult boost_off();
[[nodiscard]] CommandResult boost_status();
[[nodiscard]] CommandResult set_auto_boost(bool on);

// Setup-hook step: reverts a journal left by an earlier run and deletes it,
// or keeps what could not be undone for the next try; a damaged one is kept
// in a copy and what can still be read of it reverted. A journal with no
// entries stays as it is. The warning lines of the revert; boost_status
// answers them as `startup_notices`, after a line that says what the revert
// did, until a later revert ends without a line.
RestoreWarnings recover_journal(const std::filesystem::path& data_dir);

}  // namespace norvik::boost
