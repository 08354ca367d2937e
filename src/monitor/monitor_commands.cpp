#include "monitor/monitor_commands.hpp"

#include "monitor/capture_start.hpp"
#include "monitor/frame_stats.hpp"
#include "monitor/monitor_session.hpp"
#include "monitor/stats_answer.hpp"

namespace norvik::monitor {

CommandResult monitor_start(const ResourceDirLookup& resource_dir) {
    return start_capture(resource_dir, start_reader_thread);
}

CommandResult monitor_stop() {
    MonitorState& state = monitor_state();
    std::lock_guard lock(state.mutex);
    if (state.session) {
        state.session->child.terminate(1);
        state.session.reset();
    }
    return nullptr;
}

CommandResult monitor_reset() {
    MonitorState& state = monitor_state();
    std::lock_guard lock(state.mutex);
    if (state.session) state.session->samples->clear();
    return nullptr;
}

CommandResult monitor_stats() {
    MonitorState& state = monitor_state();
    std::lock_guard lock(state.mutex);
    if (state.session && state.session->child.has_exited()) state.session.reset();
    if (!state.session) return stats_answer(std::nullopt, FrameStats{});
    const FrameStats stats = state.session->samples->with_samples(
        [](const SampleView& samples) { return frame_stats(samples); });
    return stats_answer(state.session->proc, stats);
}

}  // namespace norvik::monitor
