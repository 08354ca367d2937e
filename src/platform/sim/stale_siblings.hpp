#pragma once
// Temporary siblings that a replace left behind when its process ended
// mid-way (a crash, a kill), as the Win32 backend removes them.

#include <filesystem>

namespace norvik::platform::sim_detail {

// Removes "<target name>.<pid>.<n>.tmp" beside `target` where no process
// <pid> runs any longer. A live writer's sibling, this process's own
// included, is never touched; nothing is reported.
void remove_stale_siblings(const std::filesystem::path& target);

}  // namespace norvik::platform::sim_detail
