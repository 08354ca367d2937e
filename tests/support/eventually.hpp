#pragma once
// Waiting for something observable, with a bound.

#include <chrono>
#include <thread>

namespace norvik::test {

// Calls `probe` every 50 ms until it returns true or `limit` has passed;
// false when it never did. The bound only ends a failing wait, so it is wide
// enough for a loaded machine with few cores and the sanitizer build.
template <class Probe>
bool eventually(Probe&& probe, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (true) {
        if (probe()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace norvik::test
