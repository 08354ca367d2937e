#include "boost/tool_adapters.hpp"

#include "main/text.hpp"
#include "platform/platform.hpp"

namespace norvik::boost {

namespace {

ProcessResult run_tool_output(std::string_view program, const std::vector<std::string>& args) {
    auto run = platform::run_tool(program, args);
    if (!run) return std::unexpected(run.error().text);
    return utf8_lossy(run->out);
}

}  // namespace

ProcessResult run_powercfg(const std::vector<std::string>& args) {
    return run_tool_output("powercfg", args);
}

ProcessResult run_sc(std::string_view action, std::string_view service) {
    return run_tool_output("sc", {std::string(action), std::string(service)});
}

}  // namespace norvik::boost
