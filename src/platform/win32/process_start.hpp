#pragma once
// Starting a hidden child process: its command line, quoted as
// CommandLineToArgvW reads it, and its standard streams.

#include "platform/win32/win32.hpp"

#include <span>
#include <string>
#include <string_view>

namespace norvik::platform::win32 {

// One argument as CommandLineToArgvW gives it back.
std::wstring quote_argument(std::wstring_view argument);
// "<program>" followed by each argument quoted.
std::wstring command_line(std::string_view program, std::span<const std::string> args);

// GetSystemDirectoryW.
[[nodiscard]] Result<std::wstring> system_folder();
// The program a tool run starts: a bare name is the system folder's tool of
// that name (".exe" added when it has no extension); a full path is kept;
// a relative path is refused (161), as nothing is searched for.
[[nodiscard]] Result<std::wstring> tool_program(std::string_view program);

enum class Stream { null_device, inherit, pipe };

struct Started {
    Handle process;
    Handle out;  // read ends of the piped streams
    Handle err;
    bool in_job = false;  // the child was created inside the given job
};

// A job for one tool run: every process in it is ended when its last handle
// closes (JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE), so a tool and what it started
// never outlive the program, even a killed one. Invalid when the system
// gives no such job.
[[nodiscard]] Handle kill_on_close_job();

// CreateProcessW of `program` (a full path, so nothing is searched) without
// a console window; the child inherits only the handles of its own three
// streams. Given a job, the child is created inside it
// (PROC_THREAD_ATTRIBUTE_JOB_LIST): it is in the job from its first
// instruction, so every process it starts is in the job too, and it is never
// left suspended outside it. Where the system refuses that, the child runs
// outside the job (`in_job` false).
[[nodiscard]] Result<Started> start_process(const std::wstring& program, std::wstring line, Stream in, Stream out,
                                            Stream err, HANDLE job = nullptr);

}  // namespace norvik::platform::win32
