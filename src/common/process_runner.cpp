/*
 * Runs a tool and waits for it, then turns its exit into either its standard output or a failure
 * text built from its error or output streams.
 */
#include "common/process_runner.hpp"

#include "common/text.hpp"

namespace norvik {

std::string tool_failure_text(std::string_view program, const platform::ToolRun& run) {
    std::string err = platform::tool_output_text(run.err);
    if (!trim_space(err).empty()) return err;
    // For example, exit code 2 with blank standard error and the output "bad flag" gives "tool
    // failed with exit code 2: bad flag".
    std::string text = std::string(program) + " failed with exit code " + std::to_string(run.exit_code);
    const std::string out = platform::tool_output_text(run.out);
    if (const std::string_view said = trim_space(out); !said.empty()) text += ": " + std::string(said);
    return text;
}

ProcessResult run_hidden(std::string_view program, const std::vector<std::string>& args) {
    auto run = platform::run_tool(program, args);
    if (!run) return std::unexpected(run.error().text);
    if (run->exit_code == 0) return platform::tool_output_text(run->out);
    return std::unexpected(tool_failure_text(program, *run));
}

}  // namespace norvik
