#include "boost/tool_adapters.hpp"

#include "base/failure.hpp"
#include "boost/tool_output_parsers.hpp"
#include "common/text.hpp"
#include "platform/platform.hpp"

namespace norvik::boost {

namespace {

ToolResult run_tool_answer(std::string_view program, const std::vector<std::string>& args) {
    auto run = platform::run_tool(program, args);
    if (!run) return std::unexpected(run.error().text);
    return ToolAnswer{run->exit_code, utf8_lossy(run->out)};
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
    auto run = run_tool_answer("sc", {std::string(action), std::string(service)});
    if (run) run->exit_code = sc_error_code(run->exit_code, run->out);
    return run;
}

std::uint32_t sc_error_code(std::uint32_t exit_code, std::string_view out) {
    if (exit_code == 0) return 0;
    const auto printed = parse_sc_failure_code(out);
    // An exit status of 8 bits carries only the low byte of the code.
    if (printed && (*printed == exit_code || (*printed & 0xFFu) == exit_code)) return *printed;
    return exit_code;
}

}  // namespace norvik::boost
