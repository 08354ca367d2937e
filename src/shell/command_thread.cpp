/*
 * A single worker, started in the constructor, waits on wake_ for jobs or for stopping_. It runs
 * each job outside the lock with running_ set, then signals idle_, which stop_within waits on with
 * a time bound.
 */
#include "shell/command_thread.hpp"

namespace norvik::shell {

CommandThread::CommandThread() : thread_([this] { loop(); }) {}

CommandThread::~CommandThread() { stop(); }

bool CommandThread::post(std::move_only_function<void()> job) {
    {
        const std::lock_guard lock(mutex_);
        if (stopping_) return false;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
}

void CommandThread::stop() {
    std::deque<std::move_only_function<void()>> dropped;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        // Queued jobs are swapped out under the lock and destroyed when this function returns, on
        // the caller's thread and outside the lock.
        dropped.swap(jobs_);
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

bool CommandThread::stop_within(std::chrono::milliseconds bound) {
    std::deque<std::move_only_function<void()>> dropped;
    bool ended = false;
    {
        std::unique_lock lock(mutex_);
        stopping_ = true;
        dropped.swap(jobs_);
        wake_.notify_one();
        ended = idle_.wait_for(lock, bound, [this] { return !running_; });
    }
    if (!ended) return false;
    if (thread_.joinable()) thread_.join();
    return true;
}

void CommandThread::loop() {
    for (;;) {
        std::move_only_function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // Once stopping_ is set, the loop ends at its next wake, even if jobs were queued.
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            // running_ is set under the same lock that popped the job, so stop_within never sees
            // an empty queue while a job is about to start unmarked.
            running_ = true;
        }
        job();
        job = nullptr;  // what the job holds goes on this thread too
        {
            const std::lock_guard lock(mutex_);
            running_ = false;
        }
        idle_.notify_all();
    }
}

}  // namespace norvik::shell
