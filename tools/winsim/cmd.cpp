// cmd of the simulated machine: reads its command line as cmd does (with
// delayed expansion when /v:on or the registry's DelayedExpansion asks for
// it, unless /v:off) and runs only `mklink /J LINK TARGET` (junction.hpp:
// how the junction is made).
#include "cmd_line.hpp"
#include "junction.hpp"
#include "tools.hpp"

#include "base/utf.hpp"
#include "platform/platform.hpp"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace norvik::winsim {

namespace {

namespace fs = std::filesystem;

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

int fail(const std::string& message) {
    std::fputs((message + "\r\n").c_str(), stderr);
    return 1;
}

int mklink_junction(const sim::Machine& machine, const std::string& link_text, const std::string& target_text) {
    const fs::path link = platform::to_path(link_text);
    std::error_code ec;
    if (fs::exists(fs::symlink_status(link, ec)))
        return fail("Cannot create a file when that file already exists.");
    if (!fs::is_directory(fs::status(link.parent_path(), ec)))
        return fail("The system cannot find the path specified.");
    if (auto made = make_junction(machine, link_text, target_text); !made) return fail(made.error());
    std::printf("Junction created for %s <<===>> %s\r\n", link_text.c_str(), target_text.c_str());
    return 0;
}

int run_step(const sim::Machine& machine, const Args& words) {
    if (lower(words[0]) != "mklink")
        return fail("'" + words[0] +
                    "' is not recognized as an internal or external command,\r\n"
                    "operable program or batch file.");
    if (words.size() != 4 || lower(words[1]) != "/j") return fail("The syntax of the command is incorrect.");
    return mklink_junction(machine, words[2], words[3]);
}

// The machine's environment, then cmd's own dynamic variables.
std::optional<std::string> variable(std::string_view name) {
    if (auto value = platform::env_var(name)) return value;
    const std::string key = lower(std::string(name));
    if (key == "cd") return platform::path_text(fs::current_path());
    if (key == "errorlevel") return "0";
    if (key == "random") return "4242";
    if (key == "date") return "Wed 12/16/2026";
    if (key == "time") return "10:00:00.00";
    if (key == "cmdextversion") return "2";
    if (key == "cmdcmdline" || key == "highestnumanodenumber") return "0";
    return std::nullopt;
}

int run_text(const sim::Machine& machine, std::string_view text, bool delayed) {
    std::string expanded = expand_variables(text, variable);
    if (delayed) expanded = expand_delayed(expanded, variable);
    const auto steps = split_commands(expanded);
    if (!steps) return fail(steps.error());
    int exit_code = 0;
    for (const CmdStep& step : *steps) {
        if (step.when == CmdStep::When::after_success && exit_code != 0) continue;
        if (step.when == CmdStep::When::after_failure && exit_code == 0) continue;
        exit_code = run_step(machine, step.words);
    }
    return exit_code;
}

std::optional<platform::RegValue> processor_value(platform::Hive hive, std::string_view name) {
    const auto key = platform::reg_open(hive, "Software\\Microsoft\\Command Processor", platform::key_access::query_value);
    if (!key) return std::nullopt;
    auto value = platform::reg_query(*key, name);
    if (!value) return std::nullopt;
    return std::move(*value);
}

// DelayedExpansion of the "Command Processor" key: the user's over the
// machine's; on when it is the DWORD 1.
bool delayed_by_registry() {
    bool on = false;
    for (const platform::Hive hive : {platform::Hive::local_machine, platform::Hive::current_user}) {
        const auto value = processor_value(hive, "DelayedExpansion");
        if (value && value->type == platform::reg_type::dword && value->data.size() == 4)
            on = value->data[0] == 1 && value->data[1] == 0 && value->data[2] == 0 && value->data[3] == 0;
    }
    return on;
}

// The AutoRun command of a hive ("Command Processor" key), as cmd reads it.
std::optional<std::string> auto_run(platform::Hive hive) {
    const auto value = processor_value(hive, "AutoRun");
    if (!value) return std::nullopt;
    if (value->type != platform::reg_type::sz && value->type != platform::reg_type::expand_sz) return std::nullopt;
    std::string text = utf16le_to_utf8(value->data);
    if (const auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    return text;
}

}  // namespace

int cmd_main(const sim::Machine& machine, std::string_view command_line) {
    const auto text = cmd_command_text(command_line);
    if (!text) return fail(text.error());
    // Without /d cmd first runs each AutoRun command, the machine's and then
    // the user's.
    const bool delayed = text->delayed.value_or(delayed_by_registry());
    if (!text->d_switch) {
        for (const platform::Hive hive : {platform::Hive::local_machine, platform::Hive::current_user}) {
            if (const auto command = auto_run(hive)) (void)run_text(machine, *command, delayed);
        }
    }
    return run_text(machine, strip_outer_quotes(text->text), delayed);
}

}  // namespace norvik::winsim
