/*
 * Builds and runs the cmd line for mklink /J. Each path passes one check refusing a double quote,
 * a control character or a %, and is then wrapped in double quotes. check_junction_path runs that
 * check alone, and run_junction_command hands the finished line to cmd, turning a start failure or
 * nonzero exit into error text.
 */
#include "setup/junction_line.hpp"

#include "base/failure.hpp"
#include "common/process_runner.hpp"
#include "platform/platform.hpp"

namespace norvik::setup {

namespace {

std::expected<std::string, std::string> quoted_for_cmd(const std::filesystem::path& path) {
    const std::string text = platform::path_text(path);
    const auto refuse = [&](const std::string& why) {
        return std::unexpected("Cannot make the junction: the path " + text + " holds " + why);
    };
    for (const char c : text) {
        if (c == '"') return refuse("a double quote");
        // The unsigned cast keeps UTF-8 bytes of 0x80 and above from reading as negative, which
        // would make them look like control characters and be refused.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return refuse("a control character");
    }
    // cmd replaces %NAME% inside quotes too, and knows names no environment
    // lists (%__CD__%, %=C:%): no % reaches it.
    if (text.find('%') != std::string::npos) return refuse("a %, which cmd may replace");
    return "\"" + text + "\"";
}

}  // namespace

std::expected<std::string, std::string> junction_command_line(const std::filesystem::path& link,
                                                              const std::filesystem::path& target) {
    const auto quoted_link = quoted_for_cmd(link);
    if (!quoted_link) return failure_of(quoted_link);
    const auto quoted_target = quoted_for_cmd(target);
    if (!quoted_target) return failure_of(quoted_target);
    // The link path comes first and the target second, the order mklink expects.
    return "/d /v:off /c mklink /J " + *quoted_link + " " + *quoted_target;
}

std::expected<void, std::string> check_junction_path(const std::filesystem::path& path) {
    NORVIK_TRY(quoted_for_cmd(path));
    return {};
}

std::expected<void, std::string> run_junction_command(const std::string& command_line) {
    const auto run = platform::run_tool_raw("cmd", command_line);
    if (!run) return std::unexpected(run.error().text);
    if (run->exit_code != 0) return std::unexpected(tool_failure_text("cmd", *run));
    return {};
}

}  // namespace norvik::setup
