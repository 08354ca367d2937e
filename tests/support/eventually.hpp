#pragma once
// Waiting for something observable, with a bound.

#include <chrono>
#include <thread>

namespace norvik::test {

// Calls `probe` every 50 ms until it returns true or `limit` has passed;
// false when it never did.
template <class Probe>
bool eventually(Probe&& probe, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (true) {
        if (probe()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace norvik::test
