#pragma once
// The host's own processes, as far as PresentMon's session needs them: this
// process's id, whether an id is a running PresentMon, and stopping one.

#include <cstdint>

namespace norvik::winsim {

std::int64_t current_process_id();
bool is_presentmon_process(std::int64_t pid);
// SIGTERM here; TerminateProcess on Windows.
void stop_process(std::int64_t pid);

}  // namespace norvik::winsim
