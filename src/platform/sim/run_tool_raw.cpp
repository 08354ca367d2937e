// run_tool_raw on the simulated machine: the line travels whole, behind the
// marker argument, and the tool splits it itself.
#include "platform/platform.hpp"
#include "platform/sim/raw_command_line.hpp"

#include <string>
#include <vector>

namespace norvik::platform {

Result<ToolRun> run_tool_raw(std::string_view program, std::string_view command_line) {
    const std::vector<std::string> args{std::string(sim::raw_command_line_marker), std::string(command_line)};
    return run_tool(program, args);
}

}  // namespace norvik::platform
