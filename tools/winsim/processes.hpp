#pragma once
// The simulated processes of a machine, processes.json:
//   {"next_pid": 4242, "processes": [{"image": "FiveM.exe", "pid": 4242,
//                                     "fps": 60, "memory_kb": 812344}, ...]}
// in the order they were started. Pids grow by 4 and are never reused.

#include "platform/sim/machine.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace norvik::winsim {

inline constexpr const char* processes_file = "processes.json";
inline constexpr std::uint64_t first_pid = 4242;
inline constexpr std::uint64_t default_memory_kb = 812344;

struct SimProcess {
    std::string image;
    std::uint64_t pid = 0;
    double fps = 60;
    std::uint64_t memory_kb = default_memory_kb;
};

// processes.json as written by a fresh machine.
nlohmann::json empty_processes();
// The running processes; entries that are not well formed are skipped.
std::vector<SimProcess> load_processes(const sim::Machine& machine);

}  // namespace norvik::winsim
