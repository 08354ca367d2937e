#pragma once
// Page command: empties the chosen cache categories.

#include "common/command_result.hpp"

#include <string>
#include <vector>

namespace norvik::setup {

[[nodiscard]] CommandResult clean_cache(const std::vector<std::string>& ids);

}  // namespace norvik::setup
