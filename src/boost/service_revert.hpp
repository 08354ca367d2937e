#pragma once
// The undo of a service the boost stopped.

#include "boost/boost_waits.hpp"
#include "boost/journal_entry.hpp"
#include "boost/undo.hpp"

#include <optional>
#include <string>

namespace norvik::boost {

// The undo of a service the boost stopped: waits (bounded) while it is still
// stopping, then starts it. Done when it runs or starts again, and when it no
// longer exists (with a line); otherwise kept, with the failure line.
Undo restore_service(const Service& entry, const BoostWaits& waits);

}  // namespace norvik::boost
