// run_tool and run_tool_raw: a hidden child with both output streams read
// to their end at the same time, then its exit code.
#include "platform/win32/process_start.hpp"

#include "base/failure.hpp"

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

Result<ToolRun> run_line(const std::wstring& program, std::wstring line) {
    using win32::Stream;
    auto started = win32::start_process(program, std::move(line), Stream::null_device, Stream::pipe, Stream::pipe);
    if (!started) return failure_of(started);

    Result<std::string> err = std::string();
    std::thread err_reader;
    try {
        err_reader = std::thread([&] { err = drain(started->err); });
    } catch (...) {
        ::TerminateProcess(started->process.get(), 1);
        return std::unexpected(os_error(win_error::not_enough_memory));
    }
    Result<std::string> out = drain(started->out);
    err_reader.join();

    ::WaitForSingleObject(started->process.get(), INFINITE);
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
    auto path = win32::tool_program(program);
    if (!path) return failure_of(path);
    return run_line(*path, win32::command_line(win32::narrow(*path), args));
}

Result<ToolRun> run_tool_raw(std::string_view program, std::string_view command_line) {
    auto path = win32::tool_program(program);
    if (!path) return failure_of(path);
    std::wstring line = win32::command_line(win32::narrow(*path), {});
    if (!command_line.empty()) line += L' ' + win32::widen(command_line);
    return run_line(*path, std::move(line));
}

}  // namespace norvik::platform
