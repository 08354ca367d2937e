/*
 * One process-wide registry, under one mutex, links cancel_tool_runs to the runs alive when it is
 * called. A run adds itself in its constructor and removes itself in its destructor. Cancelling
 * sets a flag that stays set and ends each live run once, and any run constructed afterwards is
 * ended at once.
 */
#include "platform/tool_cancel.hpp"

#include "platform/platform.hpp"

#include <algorithm>
#include <mutex>
#include <vector>

namespace norvik::platform {

namespace {

struct Registry {
    std::mutex mutex;
    bool cancelled = false;
    std::vector<detail::CancelableRun*> runs;
};

Registry& registry() {
    static Registry r;
    return r;
}

constexpr std::uint32_t error_cancelled = 1223;  // ERROR_CANCELLED

}  // namespace

namespace detail {

CancelableRun::CancelableRun(std::function<void()> end) : end_(std::move(end)) {
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    if (r.cancelled) {
        ended_ = true;
        end_();
        return;
    }
    r.runs.push_back(this);
}

CancelableRun::~CancelableRun() {
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    std::erase(r.runs, this);
}

bool CancelableRun::cancelled() const {
    const std::lock_guard lock(registry().mutex);
    return ended_;
}

bool tool_runs_cancelled() {
    const std::lock_guard lock(registry().mutex);
    return registry().cancelled;
}

}  // namespace detail

void cancel_tool_runs() {
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    r.cancelled = true;
    // Each end_ runs while the lock is held, so an end function must not construct or destroy a
    // CancelableRun or call cancelled(), which take the same lock.
    for (detail::CancelableRun* run : r.runs) {
        if (run->ended_) continue;
        run->ended_ = true;
        run->end_();
    }
}

OsError tool_cancelled_error(std::string_view program) {
    return OsError{error_cancelled, std::string(program) + " was ended: the program is closing"};
}

}  // namespace norvik::platform
