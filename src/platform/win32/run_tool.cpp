// run_tool and run_tool_raw: a hidden child with both output streams read
// to their end at the same time, then its exit code.
#include "platform/win32/process_start.hpp"

#include "base/failure.hpp"
#include "platform/tool_cancel.hpp"

#include <thread>

namespace norvik::platform {

namespace {

using win32::Handle;

// Reads a pipe until the writer closes it.
Result<std::string> drain(const Handle& pipe) {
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

// Runs the tool at `path` (named `program` in what is shown) with a whole
// command line and an overall time limit.
Result<ToolRun> run_line(std::string_view program, const std::wstring& path, std::wstring line,
                         std::chrono::milliseconds limit) {
    using win32::Stream;
    // The tool and whatever it starts share a job: a process the tool left
    // behind holding our pipes open is ended with it.
    if (detail::tool_runs_cancelled()) return std::unexpected(tool_cancelled_error(program));
    const Handle job(::CreateJobObjectW(nullptr, nullptr));
    auto started = win32::start_process(path, std::move(line), Stream::null_device, Stream::pipe, Stream::pipe,
                                        job.get());
    if (!started) return failure_of(started);
    const detail::CancelableRun cancelable([&] {
        if (job.valid()) ::TerminateJobObject(job.get(), 1);
        ::TerminateProcess(started->process.get(), 1);
    });

    Result<std::string> out = std::string();
    Result<std::string> err = std::string();
    std::thread out_reader;
    std::thread err_reader;
    try {
        out_reader = std::thread([&] { out = drain(started->out); });
        err_reader = std::thread([&] { err = drain(started->err); });
    } catch (...) {
        ::TerminateProcess(started->process.get(), 1);
        if (out_reader.joinable()) out_reader.join();
        return std::unexpected(os_error(win_error::not_enough_memory));
    }
    // The overall limit: a tool still running then is ended, and its pipes
    // close with it.
    const bool in_time =
        ::WaitForSingleObject(started->process.get(), static_cast<DWORD>(limit.count())) != WAIT_TIMEOUT;
    if (!in_time) {
        ::TerminateProcess(started->process.get(), 1);
        ::WaitForSingleObject(started->process.get(), INFINITE);
    }
    // Once the tool has ended, nothing it started may keep the pipes open.
    if (job.valid()) ::TerminateJobObject(job.get(), 1);
    out_reader.join();
    err_reader.join();
    if (!in_time) return std::unexpected(tool_timeout_error(program, limit));
    if (cancelable.cancelled()) return std::unexpected(tool_cancelled_error(program));

    DWORD code = 0;
    if (!::GetExitCodeProcess(started->process.get(), &code)) return std::unexpected(win32::last_error());
    if (!out) return failure_of(out);
    if (!err) return failure_of(err);
    return ToolRun{code, std::move(*out), std::move(*err)};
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
