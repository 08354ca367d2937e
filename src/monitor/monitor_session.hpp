#pragma once
// The running capture and the process-wide state that records it.

#include "common/guarded.hpp"
#include "monitor/frame_time_buffer.hpp"
#include "platform/platform.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvik::monitor {

struct MonitorSession {
    platform::ChildProcess child;  // PresentMon; its output belongs to the reader thread
    std::string proc;              // the captured image name, as tasklist listed it
    std::shared_ptr<FrameTimeBuffer> samples;
};

// The one optional capture of the process. Lock order: this lock first,
// then the capture's buffer; the reader thread takes only the buffer's lock.
using MonitorState = Guarded<std::optional<MonitorSession>>;

MonitorState& monitor_state();

// The first image name that ends in "GTAProcess.exe" (case counts): FiveM's
// game process, not its launcher.
[[nodiscard]] std::optional<std::string> pick_game_process(const std::vector<std::string>& images);

}  // namespace norvik::monitor
