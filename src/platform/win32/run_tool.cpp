// run_tool and run_tool_raw: a hidden child with both output streams read
// to their end at the same time, then its exit code.
#include "platform/win32/process_start.hpp"

#include "base/failure.hpp"
#include "platform/tool_cancel.hpp"
#include "platform/tool_timeouts.hpp"

#include <algorithm>
#include <future>
#include <optional>
#include <thread>

namespace norvik::platform {

namespace {

using win32::Handle;

// Reads a pipe until the writer closes it.
Result<std::string> drain(Handle pipe) {
    std::string bytes;
    char chunk[16384];
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(pipe.get(), chunk, sizeof chunk, &n, nullptr)) {
            if (::GetLastError() == ERROR_BROKEN_PIPE) return bytes;
            return std::unexpected(win32::last_error());
        }
        if (n == 0) return bytes;
        bytes.append(chunk, n);
    }
}

using Drained = std::future<Result<std::string>>;

// Reads a pipe to its end on a thread of its own that owns the pipe, so a
// run may stop waiting for it (a process outside the tool's job still holds
// the pipe open) and leave the thread to end with the pipe.
std::optional<Drained> start_drain(Handle pipe) {
    try {
        std::packaged_task<Result<std::string>(Handle)> task(drain);
        Drained drained = task.get_future();
        std::thread(std::move(task), std::move(pipe)).detach();
        return drained;
    } catch (...) {
        return std::nullopt;
    }
}

// Time for the readers to take the last bytes of a tool that ended just
// before its limit.
constexpr std::chrono::milliseconds last_bytes_time{1000};

// Runs the tool at `path` (named `program` in what is shown) with a whole
// command line and an overall time limit.
Result<ToolRun> run_line(std::string_view program, const std::wstring& path, std::wstring line,
                         std::chrono::milliseconds limit) {
    using win32::Stream;
    if (detail::tool_runs_cancelled()) return std::unexpected(tool_cancelled_error(program));
    if (auto earlier = detail::earlier_timeout(program)) return std::unexpected(std::move(*earlier));
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + limit;
    // The tool and whatever it starts share a job that ends them all when
    // its handle closes: at the end of the run, or when this process is
    // killed. Without a job the tool is still ended at its limit.
    const Handle job = win32::kill_on_close_job();
    auto started = win32::start_process(path, std::move(line), Stream::null_device, Stream::pipe, Stream::pipe,
                                        job.get());
    if (!started) return failure_of(started);
    const HANDLE process = started->process.get();
    const detail::CancelableRun cancelable([&] {
        if (started->in_job) ::TerminateJobObject(job.get(), 1);
        ::TerminateProcess(process, 1);
    });

    std::optional<Drained> out = start_drain(std::move(started->out));
    std::optional<Drained> err = out ? start_drain(std::move(started->err)) : std::nullopt;
    if (!out || !err) {
        ::TerminateProcess(process, 1);
        return std::unexpected(os_error(win_error::not_enough_memory));
    }
    // The overall limit: a tool still running then is ended, and its pipes
    // close with it.
    const bool in_time = ::WaitForSingleObject(process, static_cast<DWORD>(limit.count())) != WAIT_TIMEOUT;
    if (!in_time) {
        ::TerminateProcess(process, 1);
        ::WaitForSingleObject(process, INFINITE);
    }
    // Once the tool has ended, nothing it started may keep the pipes open.
    if (started->in_job) ::TerminateJobObject(job.get(), 1);
    const auto timed_out = [&] {
        const OsError error = tool_timeout_error(program, limit);
        detail::remember_timeout(program, error);
        return std::unexpected(error);
    };
    if (!in_time) return timed_out();
    if (cancelable.cancelled()) return std::unexpected(tool_cancelled_error(program));
    // A pipe still open past the limit is held by a process outside the job.
    const Clock::time_point last_read = std::max(deadline, Clock::now() + last_bytes_time);
    if (out->wait_until(last_read) != std::future_status::ready ||
        err->wait_until(last_read) != std::future_status::ready) {
        return timed_out();
    }

    DWORD code = 0;
    if (!::GetExitCodeProcess(process, &code)) return std::unexpected(win32::last_error());
    Result<std::string> out_bytes = out->get();
    Result<std::string> err_bytes = err->get();
    if (!out_bytes) return failure_of(out_bytes);
    if (!err_bytes) return failure_of(err_bytes);
    return ToolRun{code, std::move(*out_bytes), std::move(*err_bytes)};
}

}  // namespace

// A bare name is the system folder's tool, never one found in the current
// folder (win32::tool_program); the child sees that full path as its name.
Result<ToolRun> run_tool(std::string_view program, std::span<const std::string> args) {
    return run_tool_within(program, args, default_tool_time_limit);
}

Result<ToolRun> run_tool_within(std::string_view program, std::span<const std::string> args,
                                std::chrono::milliseconds limit) {
    auto path = win32::tool_program(program);
    if (!path) return failure_of(path);
    return run_line(program, *path, win32::command_line(win32::narrow(*path), args), limit);
}

Result<ToolRun> run_tool_raw(std::string_view program, std::string_view command_line) {
    auto path = win32::tool_program(program);
    if (!path) return failure_of(path);
    std::wstring line = win32::command_line(win32::narrow(*path), {});
    if (!command_line.empty()) line += L' ' + win32::widen(command_line);
    return run_line(program, *path, std::move(line), default_tool_time_limit);
}

}  // namespace norvik::platform
