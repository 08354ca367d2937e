#include "common/process_runner.hpp"

#include "common/text.hpp"
#include "platform/platform.hpp"

namespace norvik {

ProcessResult run_hidden(std::string_view program, const std::vector<std::string>& args) {
    auto run = platform::run_tool(program, args);
    if (!run) return std::unexpected(run.error().text);
    if (run->exit_code == 0) return utf8_lossy(run->out);
    return std::unexpected(utf8_lossy(run->err));
}

}  // namespace norvik
