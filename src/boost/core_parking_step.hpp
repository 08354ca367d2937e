#pragma once
// The boost step of core parking. It journals its undo entry before it changes
// anything, and its failure does not fail the boost as a whole.

#include "boost/applied_step.hpp"
#include "boost/journal_list.hpp"

namespace norvik::boost {

// Sets the core-parking minimum of the active scheme to 100 %.
AppliedStep apply_core_parking_step(JournalList& journal);

}  // namespace norvik::boost
