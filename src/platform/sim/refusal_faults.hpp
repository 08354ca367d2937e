#pragma once
// Refusals of the simulated machine, for tests of callers that must survive
// a system that says no: machine.json's
//   {"faults": {"refuse": {"remove_file": ["journal.json"], "replace_file": [...],
//                          "read_file": [...], "flush_folder": ["CitizenFX"], "rename_path": [...],
//                          "reg_query": ["CpuPriorityClass"], "reg_set": [...]}}}
// makes that operation fail with access denied (5) for a file, folder or
// registry value of one of the listed names (rename_path: the name renamed), and
//   {"faults": {"disk_full": ["fivem.cfg"]}}
// makes every replace of a file of a listed name fail as on a full disk.

#include <string_view>

namespace norvik::platform::sim_detail {

bool refused(std::string_view operation, std::string_view name);
bool disk_full_for(std::string_view name);

}  // namespace norvik::platform::sim_detail
