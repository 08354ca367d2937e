/*
 * Runs powercfg and sc through the platform runner and turns what they print into text. The
 * *_answer functions return every exit code as it is, while run_powercfg and run_sc treat a
 * nonzero code as a failure and build its text with refusal_text or sc_refusal_text. Before
 * anything reads sc's exit code, run_sc_answer replaces it with the number from sc's printed
 * failure line when the two agree.
 */
#include "boost/tool_adapters.hpp"

#include "boost/boost_constants.hpp"
#include "boost/tool_output_parsers.hpp"
#include "common/text.hpp"
#include "platform/platform.hpp"

namespace norvik::boost {

namespace {

ToolResult run_tool_answer(std::string_view program, const std::vector<std::string>& args) {
    auto run = platform::run_tool(program, args);
    if (!run) return std::unexpected(run.error().text);
    return ToolAnswer{run->exit_code, platform::tool_output_text(run->out), platform::tool_output_text(run->err)};
}

std::string joined_lines(std::string_view text) {
    std::string joined;
    for (std::string_view line : split_lines(text)) {
        line = trim_space(line);
        if (line.empty()) continue;
        if (!joined.empty()) joined += ' ';
        joined += line;
    }
    return joined;
}

}  // namespace

ToolResult run_powercfg_answer(const std::vector<std::string>& args) {
    return run_tool_answer("powercfg", args);
}

ToolResult run_sc_answer(std::string_view action, std::string_view service) {
    auto run = run_tool_answer("sc", {std::string(action), std::string(service)});
    // The code is replaced here so that callers of the answer and run_sc both compare against full
    // codes such as SC_SERVICE_RUNNING (1056), not a truncated exit status.
    if (run) run->exit_code = sc_error_code(run->exit_code, run->out);
    return run;
}

ProcessResult run_powercfg(const std::vector<std::string>& args) {
    auto run = run_powercfg_answer(args);
    if (!run) return std::unexpected(std::move(run.error()));
    if (run->exit_code != 0) return std::unexpected(refusal_text(*run));
    return std::move(run->out);
}

ProcessResult run_sc(std::string_view action, std::string_view service) {
    auto run = run_sc_answer(action, service);
    if (!run) return std::unexpected(std::move(run.error()));
    if (run->exit_code != 0) return std::unexpected(sc_refusal_text(*run));
    return std::move(run->out);
}

std::string refusal_text(const ToolAnswer& answer) {
    std::string said = joined_lines(answer.out);
    if (said.empty()) said = joined_lines(answer.err);
    if (said.empty()) said = "exit code " + std::to_string(answer.exit_code);
    return said;
}

std::string sc_refusal_text(const ToolAnswer& answer) {
    if (answer.exit_code == SC_ACCESS_DENIED) return std::string(ADMIN_REQUIRED);
    return refusal_text(answer);
}

std::uint32_t sc_error_code(std::uint32_t exit_code, std::string_view out) {
    if (exit_code == 0) return 0;
    const auto printed = parse_sc_failure_code(out);
    // An exit status of 8 bits carries only the low byte of the code.
    if (printed && (*printed == exit_code || (*printed & 0xFFu) == exit_code)) return *printed;
    return exit_code;
}

}  // namespace norvik::boost
