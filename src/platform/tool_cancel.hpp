#pragma once
// What cancel_tool_runs works on: each tool run of a backend registers how
// its tool is ended while that tool runs.

#include <functional>

namespace norvik::platform {
void cancel_tool_runs();
}

namespace norvik::platform::detail {

class CancelableRun {
public:
    // `end` ends the tool and what it started. It is called at most once, by
    // cancel_tool_runs, or here at once when runs are already cancelled.
    explicit CancelableRun(std::function<void()> end);
    CancelableRun(const CancelableRun&) = delete;
    CancelableRun& operator=(const CancelableRun&) = delete;
    ~CancelableRun();

    // Whether this run's tool was ended by a cancel: its outcome is the
    // cancel's, whatever the tool's exit code says.
    [[nodiscard]] bool cancelled() const;

private:
    friend void platform::cancel_tool_runs();
    std::function<void()> end_;
    bool ended_ = false;  // under the registry's lock
};

[[nodiscard]] bool tool_runs_cancelled();

}  // namespace norvik::platform::detail
