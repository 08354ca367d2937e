#pragma once
// The boost step of a service. It journals its undo entry before it changes
// anything, and its failure does not fail the boost as a whole.

#include "boost/applied_step.hpp"
#include "boost/journal_list.hpp"

#include <chrono>
#include <string_view>

namespace norvik::boost {

// Stops one service when it runs.
AppliedStep apply_service_step(JournalList& journal, std::string_view name,
                               std::chrono::milliseconds stop_wait);

}  // namespace norvik::boost
