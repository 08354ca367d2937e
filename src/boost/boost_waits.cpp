/*
 * Stores the process's current waits behind a mutex, so that readers get a whole set while tests
 * replace it.
 */
#include "boost/boost_waits.hpp"

#include <mutex>

namespace norvik::boost {

namespace {

std::mutex waits_mutex;
BoostWaits current_waits;

}  // namespace

BoostWaits boost_waits() {
    std::lock_guard lock(waits_mutex);
    // Returns a copy, so later changes cannot alter a set already handed out.
    return current_waits;
}

void set_boost_waits(const BoostWaits& waits) {
    std::lock_guard lock(waits_mutex);
    current_waits = waits;
}

}  // namespace norvik::boost
