/*
 * Holds at most one 1 ms timer-resolution request per process; the atomic flag makes repeated
 * raises or releases do nothing.
 */
#include "boost/timer_request.hpp"

#include "platform/platform.hpp"

#include <atomic>

namespace norvik::boost {

namespace {

std::atomic<bool> held{false};

}  // namespace

void raise_timer() {
    if (!held.exchange(true)) platform::timer_begin_period(1);
}

void release_timer() {
    if (held.exchange(false)) platform::timer_end_period(1);
}

bool timer_raised() { return held.load(); }

}  // namespace norvik::boost
