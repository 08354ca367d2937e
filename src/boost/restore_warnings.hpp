#pragma once
// The warning lines of a revert, one per undo that did not happen or a
// journal problem the user should know of.

#include <string>
#include <vector>

namespace norvik::boost {

using RestoreWarnings = std::vector<std::string>;

}  // namespace norvik::boost
