/*
 * Page commands that act on the single capture held in monitor_state, each under its lock; stats
 * reads the buffer while holding it.
 */
#include "monitor/monitor_commands.hpp"

#include "monitor/capture_start.hpp"
#include "monitor/frame_stats.hpp"
#include "monitor/monitor_session.hpp"
#include "monitor/stats_answer.hpp"

namespace norvik::monitor {

CommandResult monitor_start(const ResourceDirLookup& resource_dir) {
    return start_capture(resource_dir, start_reader_thread);
}

using Session = std::optional<MonitorSession>;

CommandResult monitor_stop() {
    return monitor_state().with([](Session& session) -> CommandResult {
        if (session) {
            // The reader thread holds its own share of the buffer, so dropping the session here
            // does not free the buffer under that thread.
            session->child.terminate(1);
            session.reset();
        }
        return nullptr;
    });
}

CommandResult monitor_reset() {
    return monitor_state().with([](Session& session) -> CommandResult {
        if (session) session->samples->clear();
        return nullptr;
    });
}

CommandResult monitor_stats() {
    return monitor_state().with([](Session& session) -> CommandResult {
        // A capture whose process has ended is dropped first, so it answers as not running.
        if (session && session->child.has_exited()) session.reset();
        if (!session) return stats_answer(std::nullopt, FrameStats{});
        const FrameStats stats = session->samples->with_samples(
            [](const SampleView& samples) { return frame_stats(samples); });
        return stats_answer(session->proc, stats);
    });
}

}  // namespace norvik::monitor
