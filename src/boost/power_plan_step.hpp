#pragma once
// The boost step of the power plan. It journals its undo entry before it changes
// anything, and its failure does not fail the boost as a whole.

#include "boost/applied_step.hpp"
#include "boost/journal_list.hpp"

namespace norvik::boost {

// Switches to the High performance power plan.
AppliedStep apply_power_plan_step(JournalList& journal);

}  // namespace norvik::boost
