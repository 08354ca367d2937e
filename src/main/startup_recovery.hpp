#pragma once
// The start-up recovery hook: runs once before any page command.

#include <string>
#include <vector>

namespace norvik {

// Reverts a boost left in the journal and re-creates a lost RAM disk.
// Always succeeds; the warning lines of the journal's revert (the same as
// boost_off's) are returned for whoever can show them.
std::vector<std::string> recover_at_startup();

}  // namespace norvik
