/*
 * Checks the standby janitor and its helpers against a simulated machine: the whole-number memory
 * figures and the purge decision drawn from them, the timer request, the janitor's background
 * thread and the clock helpers. The simulator is set through winsim commands and read through
 * counters such as standby_purges, timer_begin and timer_end. The janitor is one thread for the
 * whole process: start_janitor starts it and stop_janitor ends it. StopsJanitor stops it at the
 * end of each test that starts it, so a later test never finds it already running.
 */
#include "boost/boost_revert.hpp"
#include "boost/boost_state.hpp"
#include "boost/standby_janitor.hpp"
#include "boost/timer_request.hpp"

#include "../support/test_machine.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

namespace norvik::boost {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr std::uint64_t mib = 1024 * 1024;
constexpr std::uint64_t gib = 1024 * mib;

// Stops the janitor at the end of a test, whatever it asserted.
class StopsJanitor {
public:
    StopsJanitor() = default;
    StopsJanitor(const StopsJanitor&) = delete;
    StopsJanitor& operator=(const StopsJanitor&) = delete;
    ~StopsJanitor() { stop_janitor(); }
};

void set_memory(const test::TestMachine& machine, std::uint64_t total, std::uint64_t avail) {
    machine.winsim({"set", "memory", json{{"total_bytes", total}, {"avail_bytes", avail}}.dump()});
}

// Polls a simulator counter every 2 ms until it reaches at_least, and gives up with false after 10
// seconds, so a janitor that never purges fails the test instead of hanging it.
bool wait_for_counter(const test::TestMachine& machine, const char* name, std::uint64_t at_least) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (machine.machine().counter(name) < at_least) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// Counts this process's threads as the entries of /proc/self/task, one per thread on Linux.
std::size_t thread_count() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++count;
    return count;
}

// Taking the first case: 16 GiB is 16384 MB, 819 is 5% of it rounded down, spare is 8192 - 819 =
// 7373, free is 8192*100/16384 = 50 and spare 7373*100/16384 = 45. The second and third cases put
// the purge line between 11% free, which purges, and 12%, which does not, while spare stays at 7.
// Spare never drops below 0, and free stops at 100 while spare can pass it.
TEST(MemoryFigures, FollowTheWholeNumberRules) {
    const struct {
        std::uint64_t total, avail;
        MemoryFigures expected;
        bool purge;
    } cases[] = {
        {16 * gib, 8 * gib, {16384, 8192, 819, 7373, 50, 45}, false},
        {16 * gib, 16 * gib * 12 / 100, {16384, 1966, 819, 1147, 11, 7}, true},
        {16 * gib, 16 * gib * 12 / 100 + 2 * mib, {16384, 1968, 819, 1149, 12, 7}, false},
        {16 * gib, 0, {16384, 0, 819, 0, 0, 0}, true},
        {16 * gib, 20 * gib, {16384, 20480, 819, 19661, 100, 120}, false},  // avail above total
        {mib - 1, 0, {0, 0, 0, 0, 0, 0}, true},  // below 1 MiB: no percentages (the cycle skips it)
    };
    for (const auto& c : cases) {
        const MemoryFigures f = memory_figures(c.total, c.avail);
        EXPECT_EQ(f.total_mb, c.expected.total_mb);
        EXPECT_EQ(f.avail_mb, c.expected.avail_mb);
        EXPECT_EQ(f.reserve_mb, c.expected.reserve_mb);
        EXPECT_EQ(f.spare_mb, c.expected.spare_mb);
        EXPECT_EQ(f.free_pct, c.expected.free_pct) << c.avail;
        EXPECT_EQ(f.spare_pct, c.expected.spare_pct) << c.avail;
        EXPECT_EQ(purge_due(f), c.purge) << c.avail;
    }
}

// Repeated raises or releases change nothing: a begin counts only when a released timer is raised,
// an end only when a raised one is released.
TEST(Timer, HoldsAtMostOneRequest) {
    test::TestMachine machine;
    using Counts = std::pair<std::uint64_t, std::uint64_t>;  // begins, ends
    const auto counts = [&] {
        return Counts(machine.machine().counter("timer_begin"), machine.machine().counter("timer_end"));
    };
    release_timer();
    EXPECT_EQ(counts(), Counts(0, 0));
    raise_timer();
    raise_timer();
    EXPECT_EQ(counts(), Counts(1, 0));
    release_timer();
    release_timer();
    EXPECT_EQ(counts(), Counts(1, 1));
    raise_timer();
    EXPECT_EQ(counts(), Counts(2, 1));
    EXPECT_TRUE(restore_journal({}, {}).warnings.empty());  // every revert releases it
    EXPECT_EQ(counts(), Counts(2, 2));
    EXPECT_FALSE(timer_raised());
}

TEST(Janitor, CyclesPurgeWhileMemoryIsTightAndStopOnTheFlag) {
    test::TestMachine machine({"--demo", "--admin"});
    set_memory(machine, 16 * gib, 1 * gib);
    StopsJanitor stops;
    ASSERT_TRUE(start_janitor({.janitor_slice = 1ms, .janitor_slices = 3}));
    ASSERT_TRUE(wait_for_counter(machine, "standby_purges", 3));
    stop_janitor();
    EXPECT_FALSE(janitor_running());
    const std::uint64_t purges = machine.machine().counter("standby_purges");
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(machine.machine().counter("standby_purges"), purges);
}

TEST(Janitor, SkipsThePurgeWhenItIsNotDueOrCannotBeDone) {
    test::TestMachine admin({"--demo", "--admin"});
    set_memory(admin, 16 * gib, 8 * gib);
    // The cycles before the faults are cleared each skip for a different reason: 50% free is not
    // due, a total below 1 MiB gives no figures, the memory query fails, and the privilege step
    // fails.
    janitor_cycle();
    set_memory(admin, mib - 1, 0);
    janitor_cycle();
    set_memory(admin, 16 * gib, 1 * gib);
    admin.winsim({"set", "faults.memory_status_fails", "true"});
    janitor_cycle();
    // Setting the whole faults object drops memory_status_fails, so only the privilege fault
    // remains for this cycle.
    admin.winsim({"set", "faults", "{\"profile_privilege_fails\":true}"});
    janitor_cycle();
    EXPECT_EQ(admin.machine().counter("standby_purges"), 0u);
    admin.winsim({"set", "faults", "{}"});
    janitor_cycle();
    EXPECT_EQ(admin.machine().counter("standby_purges"), 1u);
}

TEST(Janitor, GoesOnWithoutThePrivilegeOfAnAdministrator) {
    test::TestMachine user;  // the sim counts only purges that take effect
    set_memory(user, 16 * gib, 1 * gib);
    StopsJanitor stops;
    ASSERT_TRUE(start_janitor({.janitor_slice = 1ms, .janitor_slices = 1}));
    user.winsim({"set", "admin", "true"});  // from now on the same loop's purges count
    EXPECT_TRUE(wait_for_counter(user, "standby_purges", 1));
}

TEST(Janitor, AThreadWhoseFlagIsClearEndsAtOnce) {
    test::TestMachine machine({"--demo", "--admin"});
    set_memory(machine, 16 * gib, 1 * gib);
    stop_janitor();
    ASSERT_FALSE(janitor_running());
    standby_janitor({});  // would purge and wait 20 s if it ran a cycle
    EXPECT_EQ(machine.machine().counter("standby_purges"), 0u);
}

TEST(Janitor, StopEndsTheWaitWithinOneSlice) {
    test::TestMachine machine({"--demo", "--admin"});
    set_memory(machine, 16 * gib, 1 * gib);
    StopsJanitor stops;
    ASSERT_TRUE(start_janitor({}));  // 40 slices of 500 ms
    ASSERT_TRUE(wait_for_counter(machine, "standby_purges", 1));  // now in its wait
    // Stopping from another thread finishes within 500 ms, one slice, though the janitor's wait
    // still has most of its 20 s left.
    auto stopped = std::async(std::launch::async, [] { stop_janitor(); });
    EXPECT_EQ(stopped.wait_for(500ms), std::future_status::ready);
}

TEST(Janitor, ARevertAndANewBoostLeaveOneThread) {
    test::TestMachine machine;
    StopsJanitor stops;
    const std::size_t before = thread_count();
    ASSERT_TRUE(start_janitor({}));
    EXPECT_EQ(thread_count(), before + 1);
    (void)restore_journal({}, {});  // boost_off's revert
    // Starting right after a revert, or while already running, leaves exactly one janitor thread,
    // and stop brings the count back down.
    ASSERT_TRUE(start_janitor({}));  // the next boost_on at once
    EXPECT_EQ(thread_count(), before + 1);
    ASSERT_TRUE(start_janitor({}));
    EXPECT_EQ(thread_count(), before + 1);
    stop_janitor();
    EXPECT_EQ(thread_count(), before);
}

TEST(BoostClock, SecondsNeverGoNegative) {
    using std::chrono::system_clock;
    // Times before the epoch clamp to 0 and part seconds are cut, so 1999 ms gives 1; elapsed_secs
    // subtracts its second argument from its first and gives 0 in place of a negative count.
    EXPECT_EQ(unix_secs(system_clock::time_point{}), 0u);
    EXPECT_EQ(unix_secs(system_clock::time_point{} - 1s), 0u);
    EXPECT_EQ(unix_secs(system_clock::time_point{} - 1ms), 0u);
    EXPECT_EQ(unix_secs(system_clock::time_point{} + 1999ms), 1u);
    EXPECT_EQ(unix_secs(system_clock::from_time_t(1700000000)), 1700000000u);
    EXPECT_EQ(elapsed_secs(100, 40), 60u);
    EXPECT_EQ(elapsed_secs(40, 100), 0u);  // clock set back below the start
    EXPECT_EQ(elapsed_secs(0, 0), 0u);
}

}  // namespace
}  // namespace norvik::boost
