#pragma once
// Running FiveM processes, from tasklist's CSV output.

#include <string>
#include <string_view>
#include <vector>

namespace norvik {

// Raw output of `tasklist /FI "IMAGENAME eq FiveM*" /FO CSV /NH`; empty when
// tasklist cannot be started.
std::string tasklist_fivem();
// Distinct image names beginning with "FiveM" (case counts), in order.
std::vector<std::string> parse_tasklist(std::string_view output);
bool is_fivem_running();

}  // namespace norvik
