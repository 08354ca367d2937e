#pragma once
// The process's one 1 ms timer-resolution request.

#include <atomic>

namespace norvik::boost {

// True while this process holds the request.
extern std::atomic<bool> timer_raised;

// timeBeginPeriod(1) unless the request is already held.
void raise_timer();
// timeEndPeriod(1) only when the request is held.
void release_timer();

}  // namespace norvik::boost
