#include "setup/junction_line.hpp"

#include "base/failure.hpp"
#include "common/process_runner.hpp"
#include "common/text.hpp"
#include "platform/platform.hpp"

#include <array>
#include <optional>
#include <string_view>

namespace norvik::setup {

namespace {

// Variables cmd knows without the environment holding them.
constexpr std::array<std::string_view, 8> cmd_variables = {
    "CD", "DATE", "TIME", "RANDOM", "ERRORLEVEL", "CMDEXTVERSION", "CMDCMDLINE", "HIGHESTNUMANODENUMBER"};

bool cmd_would_replace(std::string_view name) {
    for (const std::string_view known : cmd_variables)
        if (equals_ignoring_ascii_case(name, known)) return true;
    return platform::env_var(name).has_value();
}

// The first %NAME% that cmd would replace, scanning as cmd does. The
// substring and replace forms (%NAME:~1,2%, %NAME:a=b%) are replaced when
// NAME is.
std::optional<std::string> replaced_variable(std::string_view text) {
    for (std::size_t i = text.find('%'); i != std::string_view::npos; i = text.find('%', i + 1)) {
        const std::size_t close = text.find('%', i + 1);
        if (close == std::string_view::npos) return std::nullopt;
        const std::string_view inside = text.substr(i + 1, close - i - 1);
        const std::string_view name = inside.substr(0, inside.find(':'));
        if (!name.empty() && cmd_would_replace(name)) return std::string(text.substr(i, close - i + 1));
    }
    return std::nullopt;
}

std::expected<std::string, std::string> quoted_for_cmd(const std::filesystem::path& path) {
    const std::string text = platform::path_text(path);
    const auto refuse = [&](const std::string& why) {
        return std::unexpected("Cannot make the junction: the path " + text + " holds " + why);
    };
    for (const char c : text) {
        if (c == '"') return refuse("a double quote");
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return refuse("a control character");
    }
    if (const auto name = replaced_variable(text)) return refuse(*name + ", which cmd would replace");
    return "\"" + text + "\"";
}

}  // namespace

std::expected<std::string, std::string> junction_command_line(const std::filesystem::path& link,
                                                              const std::filesystem::path& target) {
    const auto quoted_link = quoted_for_cmd(link);
    if (!quoted_link) return failure_of(quoted_link);
    const auto quoted_target = quoted_for_cmd(target);
    if (!quoted_target) return failure_of(quoted_target);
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
