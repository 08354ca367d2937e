// run_tool on the simulated machine: the program is searched in the
// machine's Path, started with posix_spawn, and both output streams are read
// concurrently to their end.
#include "platform/platform.hpp"
#include "base/failure.hpp"
#include "platform/sim/machine.hpp"
#include "platform/sim/spawn.hpp"
#include "platform/tool_cancel.hpp"
#include "platform/tool_timeouts.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>

namespace norvik::platform {

namespace {

namespace fs = std::filesystem;
using sim_detail::Stream;

// A regular file (links followed) that this process may execute.
bool is_program(const fs::path& path) {
    // stat follows links, so a link to an executable regular file counts; access checks execute
    // permission for this process.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Splits a Windows-style Path at ';', strips one pair of surrounding double quotes from an entry
// and drops empty entries; e.g. "/opt/a";;/bin gives {/opt/a, /bin}, while a lone " entry is kept
// as it is.
std::vector<fs::path> path_folders(const std::string& path_value) {
    std::vector<fs::path> folders;
    std::string_view rest = path_value;
    while (!rest.empty()) {
        const std::size_t cut = rest.find(';');
        std::string_view entry = rest.substr(0, cut);
        if (entry.size() >= 2 && entry.front() == '"' && entry.back() == '"') {
            entry = entry.substr(1, entry.size() - 2);
        }
        if (!entry.empty()) folders.emplace_back(std::string(entry));
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + 1);
    }
    return folders;
}

// A name with a '/' is a path; a bare name is looked up in the machine's Path
// folders, as given and with ".exe", never in the Linux PATH.
std::optional<fs::path> find_program(std::string_view program) {
    if (program.empty()) return std::nullopt;
    if (program.find('/') != std::string_view::npos) {
        fs::path path{std::string(program)};
        return is_program(path) ? std::optional(path) : std::nullopt;
    }
    // Without a Path variable a bare name is never found.
    const std::optional<std::string> search = env_var("Path");
    if (!search) return std::nullopt;
    for (const fs::path& folder : path_folders(*search)) {
        // Folders are tried in Path order and, within each, the exact name before name + ".exe",
        // so the first folder holding either one wins.
        for (const std::string& name : {std::string(program), std::string(program) + ".exe"}) {
            fs::path candidate = folder / name;
            if (is_program(candidate)) return candidate;
        }
    }
    return std::nullopt;
}

// The crash fault of machine.json, {"kill_at_tool_run": N, "kill_when":
// "before"|"after"}, and the time limit of the run.
struct RunFaults {
    // At most one of before and after is set, and only on the run whose number equals
    // kill_at_tool_run.
    bool before = false;
    bool after = false;
    std::chrono::milliseconds limit = default_tool_time_limit;
};

// Only an unsigned number is taken; a missing member or any other kind gives
// default_tool_time_limit.
std::chrono::milliseconds time_limit(const nlohmann::json& faults) {
    const auto limit = faults.find("tool_time_limit_ms");
    if (limit == faults.end() || !limit->is_number_unsigned()) return default_tool_time_limit;
    return std::chrono::milliseconds(limit->get<std::uint32_t>());
}

// Each call with a machine bumps the stored tool_runs counter before faults are read, so runs are
// numbered even when no fault is set. Example: with kill_at_tool_run 3 and no kill_when, the third
// run gets before = true; kill_when "after" sets after instead.
RunFaults count_tool_run() {
    auto machine = sim::Machine::from_env();
    if (!machine) return {};
    const std::uint64_t run = machine->bump_counter("tool_runs");
    const nlohmann::json settings = machine->settings();
    const auto faults = settings.find("faults");
    if (faults == settings.end() || !faults->is_object()) return {};
    RunFaults found;
    found.limit = time_limit(*faults);
    const auto at = faults->find("kill_at_tool_run");
    if (at == faults->end() || !at->is_number_unsigned() || at->get<std::uint64_t>() != run) return found;
    const auto when = faults->find("kill_when");
    const bool after = when != faults->end() && when->is_string() && when->get<std::string>() == "after";
    found.before = !after;
    found.after = after;
    return found;
}

// SIGKILL sent to itself cannot be caught, and pause keeps the caller from going on before it
// lands.
void die_now() {
    ::kill(::getpid(), SIGKILL);
    ::pause();
}

// Milliseconds left plus one, so poll does not wake just short of the deadline, clamped to
// 0..60000: a passed deadline gives 0 and a distant one caps each wait at a minute before the loop
// checks again.
int poll_wait(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count() + 1, 0, 60'000));
}

// Reads both pipes to their end, whichever has data, so neither can fill up.
// False when the deadline came first; the pipes are closed either way.
bool read_both(int out_fd, int err_fd, std::string& out, std::string& err,
               std::chrono::steady_clock::time_point deadline) {
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* sinks[2] = {&out, &err};
    char buffer[65536];
    int open = 2;
    bool in_time = true;
    // `open` counts pipes still being read; a pipe drops out at end of file or on a read error.
    while (open > 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            in_time = false;
            break;
        }
        const int ready = ::poll(fds, 2, poll_wait(deadline));
        // A poll error other than EINTR ends the loop with in_time still true, so the caller goes
        // on to wait for the exit.
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // Closed pipes carry fd -1 and are skipped here; poll also ignores negative fds.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    // Closes whatever is still open after the deadline or a poll error.
    for (pollfd& fd : fds) {
        if (fd.fd >= 0) ::close(fd.fd);
    }
    return in_time;
}

Result<ToolRun> run_limited(std::string_view program, std::span<const std::string> args,
                            std::optional<std::chrono::milliseconds> own_limit) {
    // A cancelled run and an error from earlier_timeout both return before the run is counted or
    // any fault fires.
    if (detail::tool_runs_cancelled()) return std::unexpected(tool_cancelled_error(program));
    if (auto earlier = detail::earlier_timeout(program)) return std::unexpected(std::move(*earlier));
    RunFaults fault = count_tool_run();
    // A limit from run_tool_within overrides both tool_time_limit_ms and the default.
    if (own_limit) fault.limit = *own_limit;
    // The before fault kills this process before the program is even looked up.
    if (fault.before) die_now();

    const std::optional<fs::path> path = find_program(program);
    if (!path) return std::unexpected(os_error(win_error::file_not_found));
    // stdin reads /dev/null and the child leads its own process group, so kill(-pid) reaches
    // everything it started.
    auto spawned = sim_detail::spawn_process(*path, args, Stream::null_device, Stream::pipe, Stream::pipe, true);
    if (!spawned) return failure_of(spawned);
    // While this object lives, cancelling tool runs kills the whole group; the pipes then reach
    // end of file and the exit is collected below before cancelled() is checked.
    const detail::CancelableRun cancelable([pid = spawned->pid] { ::kill(-pid, SIGKILL); });

    ToolRun run;
    const auto deadline = std::chrono::steady_clock::now() + fault.limit;
    const bool read = read_both(spawned->out, spawned->err, run.out, run.err, deadline);
    // The wait shares the read deadline, so the limit covers output and exit together; a read that
    // ran out of time skips the wait.
    const auto exit_code = read ? sim_detail::wait_exit_code_until(spawned->pid, deadline) : std::nullopt;
    if (!exit_code) {
        // The tool and whatever it started; its group is its own.
        ::kill(-spawned->pid, SIGKILL);
        (void)sim_detail::wait_exit_code(spawned->pid);
        const OsError timed_out = tool_timeout_error(program, fault.limit);
        // Stored under the same program name that earlier_timeout is asked about at the start of a
        // run.
        detail::remember_timeout(program, timed_out);
        return std::unexpected(timed_out);
    }
    // A killed run has exit code 137 (128 + SIGKILL), so cancellation is checked before any code
    // is reported.
    if (cancelable.cancelled()) return std::unexpected(tool_cancelled_error(program));
    run.exit_code = *exit_code;

    // The after fault kills this process only once the tool has ended and its output is complete,
    // before the caller sees the result.
    if (fault.after) die_now();
    return run;
}

}  // namespace

// The same lookup as a run, without counting a run or starting anything.
Result<fs::path> tool_path(std::string_view program) {
    auto path = find_program(program);
    if (!path) return std::unexpected(os_error(win_error::file_not_found));
    return std::move(*path);
}

Result<ToolRun> run_tool(std::string_view program, std::span<const std::string> args) {
    return run_limited(program, args, std::nullopt);
}

Result<ToolRun> run_tool_within(std::string_view program, std::span<const std::string> args,
                                std::chrono::milliseconds limit) {
    return run_limited(program, args, limit);
}

}  // namespace norvik::platform
