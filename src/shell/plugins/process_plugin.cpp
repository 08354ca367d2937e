/*
 * Restarts or ends the program for the plugin layer. capture_command_line records the program's
 * path and arguments at start. restart and exit only set atomic flags and ask the event loop to
 * end. finish, called after the loop returns, acts on those flags: a restart replaces the process
 * through exec_program, which tries the recorded path and then this process's own image.
 */
#include "shell/plugins/process_plugin.hpp"

#include "platform/platform.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <linux/close_range.h>
#include <unistd.h>

namespace norvik::plugins {

namespace {

constexpr const char* own_image = "/proc/self/exe";

// The pointers point into c's strings, so c must outlive the exec. With no arguments, the
// executable stands as argv[0], and the list ends with the null that execv needs.
std::vector<char*> make_argv(const ProgramCommandLine& c) {
    std::vector<char*> argv;
    for (const auto& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
    if (argv.empty()) argv.push_back(const_cast<char*>(c.executable.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// The new run starts clean: no descriptor of this run leaks into it, and no
// signal stays blocked.
void prepare_for_exec() {
    // Flushes every stdio buffer so that output not yet written survives the image being replaced.
    std::fflush(nullptr);
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    sigset_t none;
    sigemptyset(&none);
    // The signal mask is inherited across exec, so it is emptied here.
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace

ProgramCommandLine capture_command_line(std::vector<std::string> args) {
    ProgramCommandLine c;
    const auto exe = platform::executable_path();
    c.executable = exe ? exe->string() : own_image;
    c.args = std::move(args);
    return c;
}

ProgramCommandLine capture_command_line(int argc, const char* const* argv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc && argv[i] != nullptr; ++i) args.emplace_back(argv[i]);
    return capture_command_line(std::move(args));
}

std::expected<void, std::string> exec_program(const ProgramCommandLine& command_line) {
    auto argv = make_argv(command_line);
    prepare_for_exec();
    ::execv(command_line.executable.c_str(), argv.data());
    // errno is saved because the second execv overwrites it.
    const int first_error = errno;
    ::execv(own_image, argv.data());
    return std::unexpected("the program could not be started again: " + command_line.executable + ": " +
                           std::strerror(first_error) + "; " + own_image + ": " + std::strerror(errno));
}

ProcessPlugin::ProcessPlugin(ProgramCommandLine command_line, std::function<void()> end_event_loop)
    : command_line_(std::move(command_line)), end_event_loop_(std::move(end_event_loop)) {}

std::expected<void, std::string> ProcessPlugin::restart() {
    restart_ = true;
    if (end_event_loop_) end_event_loop_();
    return {};
}

std::expected<void, std::string> ProcessPlugin::exit(int code) {
    exit_code_ = code;
    exit_ = true;
    if (end_event_loop_) end_event_loop_();
    return {};
}

std::expected<int, std::string> ProcessPlugin::finish(int loop_exit_code) const {
    // A requested restart takes precedence over a requested exit.
    if (restart_) {
        auto failed = exec_program(command_line_);
        return std::unexpected(failed.error());
    }
    return exit_ ? exit_code_.load() : loop_exit_code;
}

}  // namespace norvik::plugins
