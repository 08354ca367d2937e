#include "boost/timer_request.hpp"

#include "platform/platform.hpp"

namespace norvik::boost {

std::atomic<bool> timer_raised{false};

void raise_timer() {
    if (!timer_raised.exchange(true)) platform::timer_begin_period(1);
}

void release_timer() {
    if (timer_raised.exchange(false)) platform::timer_end_period(1);
}

}  // namespace norvik::boost
