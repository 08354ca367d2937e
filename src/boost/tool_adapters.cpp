#include "boost/tool_adapters.hpp"

#include "base/failure.hpp"
#include "common/text.hpp"
#include "platform/platform.hpp"

namespace norvik::boost {

namespace {

ToolResult run_tool_answer(std::string_view program, const std::vector<std::string>& args) {
    auto run = platform::run_tool(program, args);
    if (!run) return std::unexpected(run.error().text);
    return ToolAnswer{run->exit_code, platform::tool_output_text(run->out)};
}

ProcessResult output_of(ToolResult run) {
    if (!run) return failure_of(run);
    return std::move(run->out);
}

}  // namespace

ProcessResult run_powercfg(const std::vector<std::string>& args) {
    return output_of(run_powercfg_answer(args));
}

ProcessResult run_sc(std::string_view action, std::string_view service) {
    return output_of(run_sc_answer(action, service));
}

ToolResult run_powercfg_answer(const std::vector<std::string>& args) {
    return run_tool_answer("powercfg", args);
}

ToolResult run_sc_answer(std::string_view action, std::string_view service) {
    return run_tool_answer("sc", {std::string(action), std::string(service)});
}

}  // namespace norvik::boost
