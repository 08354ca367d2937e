#pragma once
// The process plugin: restart and exit of the program. Both end the event
// loop through the shell's callback; the restart then runs the program again
// with its arguments once the loop has returned.

#include <atomic>
#include <expected>
#include <functional>
#include <string>
#include <vector>

namespace norvik::plugins {

struct ProgramCommandLine {
    std::string executable;         // the program's file, resolved at start
    std::vector<std::string> args;  // argv, argv[0] included
};

// Taken at start, before anything can replace the program's file.
ProgramCommandLine capture_command_line(int argc, const char* const* argv);
ProgramCommandLine capture_command_line(std::vector<std::string> args);

// Replaces this process with a new run of the program (the file at the path
// taken at start, so an installed update runs; this process's own image when
// that path is gone). Returns only on failure.
std::expected<void, std::string> exec_program(const ProgramCommandLine& command_line);

class ProcessPlugin {
public:
    ProcessPlugin(ProgramCommandLine command_line, std::function<void()> end_event_loop);

    std::expected<void, std::string> restart();
    std::expected<void, std::string> exit(int code);

    // After the event loop has returned: performs a requested restart (and so
    // does not return), else gives the requested exit code, else
    // `loop_exit_code`.
    std::expected<int, std::string> finish(int loop_exit_code) const;

    bool restart_requested() const { return restart_.load(); }

private:
    ProgramCommandLine command_line_;
    std::function<void()> end_event_loop_;
    std::atomic<bool> restart_{false};
    std::atomic<bool> exit_{false};
    std::atomic<int> exit_code_{0};
};

}  // namespace norvik::plugins
