/*
 * Process-wide capture state and the choice of game image among listed names.
 */
#include "monitor/monitor_session.hpp"

#include <algorithm>

namespace norvik::monitor {

MonitorState& monitor_state() {
    // A function-local static, built once on first use, even across threads.
    static MonitorState state;
    return state;
}

std::optional<std::string> pick_game_process(const std::vector<std::string>& images) {
    const auto found = std::find_if(images.begin(), images.end(), [](const std::string& image) {
        return image.ends_with("GTAProcess.exe");
    });
    if (found == images.end()) return std::nullopt;
    return *found;
}

}  // namespace norvik::monitor
