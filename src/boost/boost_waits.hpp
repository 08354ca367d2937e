#pragma once
// The waits of the boost engine. The program uses the defaults; tests in the
// same process pass shorter ones.

#include <chrono>

namespace norvik::boost {

struct BoostWaits {
    // Between stopping a service and querying it again.
    std::chrono::milliseconds service_stop{600};
    // Before a stopped service is started again: while it is still
    // stopping, up to `service_settle_checks` more queries, `service_settle`
    // apart.
    std::chrono::milliseconds service_settle{250};
    int service_settle_checks = 40;
    // The janitor waits `janitor_slices` times `janitor_slice` between cycles,
    // looking at its flag before each slice.
    std::chrono::milliseconds janitor_slice{500};
    int janitor_slices = 40;
};

}  // namespace norvik::boost
