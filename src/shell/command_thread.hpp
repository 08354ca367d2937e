#pragma once
// The one thread that runs program commands: jobs run one at a time, in the
// order they were posted, never on the thread that posts them.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace norvik::shell {

class CommandThread {
public:
    CommandThread();
    CommandThread(const CommandThread&) = delete;
    CommandThread& operator=(const CommandThread&) = delete;
    ~CommandThread();  // stop()

    // Queues a job behind the ones already posted; false when it is dropped
    // because stop() has begun.
    bool post(std::move_only_function<void()> job);
    // Lets the running job finish, drops the queued ones and joins the thread.
    void stop();
    // stop(), waiting at most `bound` for the running job; false when it has
    // not ended by then: the thread still runs it (stop() and the destructor
    // would wait for it), and the caller is to end the process.
    bool stop_within(std::chrono::milliseconds bound);

private:
    void loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::move_only_function<void()>> jobs_;
    bool stopping_ = false;
    bool running_ = false;  // a job runs
    std::thread thread_;
};

}  // namespace norvik::shell
