#pragma once
// Starting a child process of the simulated machine (posix_spawn), shared by
// run_tool and spawn_with_output.

#include "platform/platform.hpp"

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace norvik::platform::sim_detail {

enum class Stream { null_device, inherit, pipe };

struct Spawned {
    pid_t pid = -1;
    int out = -1;  // read ends of the piped streams, -1 when not piped
    int err = -1;
};

// argv[0] is the program's path as given; the child gets this process's
// environment with default signal handling. Errors carry Windows codes where
// Windows has one (2 missing, 5 denied, 193 not a program). `own_group`: the
// child leads a new process group, so that it can be ended with everything it
// started.
[[nodiscard]] Result<Spawned> spawn_process(const std::filesystem::path& program, std::span<const std::string> args,
                              Stream in, Stream out, Stream err, bool own_group = false);

// waitpid until the child ends; its exit code (128 + signal when killed).
std::uint32_t wait_exit_code(pid_t pid);
// The same, giving up at the deadline (absent then; the child is not reaped).
std::optional<std::uint32_t> wait_exit_code_until(pid_t pid, std::chrono::steady_clock::time_point deadline);

// The Windows error for a failed process start.
OsError spawn_error(int error);

}  // namespace norvik::platform::sim_detail
