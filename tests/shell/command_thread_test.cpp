// The command thread: jobs run in order, one at a time, off the posting
// thread; stop lets the running job end and drops the queued ones.

#include "shell/command_thread.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <vector>

namespace norvik::shell {
namespace {

TEST(CommandThread, RunsJobsInOrderOneAtATimeOffThePostingThread) {
    CommandThread commands;
    std::vector<int> order;  // written only by the command thread
    std::atomic<int> running = 0;
    std::atomic<bool> overlapped = false;
    std::atomic<bool> on_poster = false;
    const auto poster = std::this_thread::get_id();
    std::promise<void> done;
    for (int i = 0; i < 200; ++i) {
        commands.post([&, i] {
            if (running.fetch_add(1) != 0) overlapped = true;
            if (std::this_thread::get_id() == poster) on_poster = true;
            order.push_back(i);
            std::this_thread::yield();
            running.fetch_sub(1);
        });
    }
    commands.post([&] { done.set_value(); });
    done.get_future().wait();
    std::vector<int> expected(200);
    for (int i = 0; i < 200; ++i) expected[i] = i;
    EXPECT_EQ(order, expected);
    EXPECT_FALSE(overlapped);
    EXPECT_FALSE(on_poster);
}

TEST(CommandThread, StopFinishesTheRunningJobAndDropsTheRest) {
    CommandThread commands;
    std::latch started(1);
    std::promise<void> release;
    auto released = release.get_future();
    std::atomic<bool> first_finished = false;
    std::atomic<int> later_runs = 0;
    commands.post([&] {
        started.count_down();
        released.wait();
        first_finished = true;
    });
    started.wait();
    std::thread stopper([&] { commands.stop(); });
    // Queued behind the running job until stop() begins, then refused.
    while (commands.post([&] { ++later_runs; })) std::this_thread::yield();
    release.set_value();
    stopper.join();
    EXPECT_TRUE(first_finished);
    EXPECT_EQ(later_runs, 0);
    EXPECT_FALSE(commands.post([&] { ++later_runs; }));
    commands.stop();
    EXPECT_EQ(later_runs, 0);
}

// A closed window waits only so long for the running job; a job that ends
// in time is joined, queued ones are dropped either way.
TEST(CommandThread, StopWithinWaitsForTheRunningJobUpToItsBound) {
    for (const bool ends_in_time : {false, true}) {
        CommandThread commands;
        std::latch started(1);
        std::promise<void> release;
        auto released = release.get_future();
        std::atomic<int> later_runs = 0;
        commands.post([&] {
            started.count_down();
            released.wait();
        });
        commands.post([&] { ++later_runs; });
        started.wait();
        if (ends_in_time) {
            std::thread releaser([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                release.set_value();
            });
            EXPECT_TRUE(commands.stop_within(std::chrono::seconds(30)));
            releaser.join();
        } else {
            EXPECT_FALSE(commands.stop_within(std::chrono::milliseconds(100)));
            release.set_value();  // the destructor waits for it
        }
        EXPECT_FALSE(commands.post([&] { ++later_runs; })) << ends_in_time;
        commands.stop();
        EXPECT_EQ(later_runs, 0) << ends_in_time;
    }
}

}  // namespace
}  // namespace norvik::shell
