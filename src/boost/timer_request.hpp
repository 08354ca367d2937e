#pragma once
// The process's one 1 ms timer-resolution request.

namespace norvik::boost {

// timeBeginPeriod(1) unless the request is already held.
void raise_timer();
// timeEndPeriod(1) only when the request is held.
void release_timer();
// True while this process holds the request.
[[nodiscard]] bool timer_raised();

}  // namespace norvik::boost
