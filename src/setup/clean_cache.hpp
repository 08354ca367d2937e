#pragma once
// Page command: empties the chosen cache categories. Answers the bytes that
// went, the rows emptied and a line for each row where something stayed.

#include "common/command_result.hpp"

#include <string>
#include <vector>

namespace norvik::setup {

[[nodiscard]] CommandResult clean_cache(const std::vector<std::string>& ids);

}  // namespace norvik::setup
