#pragma once
// The undos of the power plan and of core parking. An undo is dropped only
// when it can never happen (its scheme is no longer listed); any other
// failure keeps it, with a line that names what is not yet restored.

#include "boost/journal_entry.hpp"
#include "boost/undo.hpp"

namespace norvik::boost {

Undo undo_power_plan(const PowerPlan& entry);
Undo undo_core_parking(const CoreParking& entry);

}  // namespace norvik::boost
