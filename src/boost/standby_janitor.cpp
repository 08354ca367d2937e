#include "boost/standby_janitor.hpp"

#include "platform/platform.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace norvik::boost {

namespace {

// True while the janitor should keep running.
std::atomic<bool> keep_running{false};

constexpr std::uint64_t mib = 1024 * 1024;

// The flag is cleared under this mutex so that a sleeping janitor cannot miss
// the wake-up.
std::mutex wake_mutex;
std::condition_variable wake;

// Owns the one janitor thread; at exit the thread is stopped and joined.
struct JanitorThread {
    std::thread thread;

    void stop() {
        {
            std::lock_guard lock(wake_mutex);
            keep_running.exchange(false);
        }
        wake.notify_all();
        if (thread.joinable()) thread.join();
    }

    ~JanitorThread() { stop(); }
};

JanitorThread& janitor_thread() {
    static JanitorThread holder;
    return holder;
}

// One slice of the wait; ends early when the flag is cleared.
void sleep_slice(std::chrono::milliseconds slice) {
    std::unique_lock lock(wake_mutex);
    wake.wait_for(lock, slice, [] { return !keep_running.load(); });
}

}  // namespace

MemoryFigures memory_figures(std::uint64_t total_bytes, std::uint64_t avail_bytes) {
    MemoryFigures f;
    f.total_mb = total_bytes / mib;
    f.avail_mb = avail_bytes / mib;
    f.reserve_mb = total_bytes / (20 * mib);
    f.spare_mb = f.avail_mb > f.reserve_mb ? f.avail_mb - f.reserve_mb : 0;
    if (f.total_mb > 0) {
        f.free_pct = std::min(f.avail_mb, f.total_mb) * 100 / f.total_mb;
        f.spare_pct = f.spare_mb * 100 / f.total_mb;
    }
    return f;
}

// Purge when RAM tightens: at most 11 % of the memory is still available.
bool purge_due(const MemoryFigures& figures) { return figures.free_pct <= 11; }

void janitor_cycle() {
    const auto status = platform::memory_status();
    if (!status) return;
    const MemoryFigures figures = memory_figures(status->total_phys, status->avail_phys);
    if (figures.total_mb == 0 || !purge_due(figures)) return;
    if (!platform::enable_profile_privilege()) return;
    platform::purge_standby_list();
}

void standby_janitor(const BoostWaits& waits) {
    while (keep_running.load()) {
        janitor_cycle();
        for (int slice = 0; slice < waits.janitor_slices && keep_running.load(); ++slice) {
            sleep_slice(waits.janitor_slice);
        }
    }
}

std::expected<void, std::string> start_janitor(const BoostWaits& waits) {
    stop_janitor();
    keep_running.exchange(true);
    try {
        janitor_thread().thread = std::thread(standby_janitor, waits);
    } catch (const std::system_error& error) {
        keep_running.exchange(false);
        return std::unexpected(std::string(error.what()));
    }
    return {};
}

void stop_janitor() { janitor_thread().stop(); }

bool janitor_running() { return keep_running.load(); }

}  // namespace norvik::boost
