#pragma once
// A value reached only under its own mutex.

#include <mutex>

namespace norvik {

template <class T>
class Guarded {
public:
    // Calls use(T&) while holding the lock and returns its result.
    template <class Use>
    decltype(auto) with(Use&& use) {
        std::lock_guard lock(mutex_);
        return use(value_);
    }

private:
    std::mutex mutex_;
    T value_{};
};

}  // namespace norvik
