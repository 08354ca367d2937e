// Long-lived children (the frame-time reader's PresentMon). A ChildProcess
// holds the process handle; only a real handle is ever waited on or
// terminated, so a moved-from or finished child cannot touch this process.
#include "platform/win32/process_start.hpp"

#include "base/failure.hpp"

#include <utility>

namespace norvik::platform {

namespace {

using win32::as_handle;
using win32::is_owned;

void close_value(std::intptr_t& value) {
    if (is_owned(value)) ::CloseHandle(as_handle(value));
    value = -1;
}

// Long-lived children share one job that lives as long as this process: its
// handle closes only when the process ends, however it ends, and that ends
// them. Without it (a job refused) a child is only ended by terminate().
HANDLE long_lived_job() {
    static const HANDLE job = win32::kill_on_close_job().release();
    return job;
}

}  // namespace

Result<std::size_t> OutputStream::read(std::span<char> buffer) {
    if (!pipe_.valid()) return std::unexpected(os_error(win_error::invalid_handle));
    const DWORD size = buffer.size() > MAXDWORD ? MAXDWORD : static_cast<DWORD>(buffer.size());
    DWORD n = 0;
    if (!::ReadFile(as_handle(pipe_.get()), buffer.data(), size, &n, nullptr)) {
        if (::GetLastError() == ERROR_BROKEN_PIPE) return 0;
        return std::unexpected(win32::last_error());
    }
    return n;
}

ChildProcess::ChildProcess(std::intptr_t pid) : pid_(is_owned(pid) ? pid : -1) {}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), reaped_(std::exchange(other.reaped_, false)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        close_value(pid_);
        pid_ = std::exchange(other.pid_, -1);
        reaped_ = std::exchange(other.reaped_, false);
    }
    return *this;
}

ChildProcess::~ChildProcess() { close_value(pid_); }

// An ended child's handle is closed at once: nothing is left to terminate.
bool ChildProcess::has_exited() {
    if (!is_owned(pid_) || reaped_) return true;
    if (::WaitForSingleObject(as_handle(pid_), 0) == WAIT_TIMEOUT) return false;
    reaped_ = true;
    close_value(pid_);
    return true;
}

void ChildProcess::terminate(std::uint32_t exit_code) {
    if (!is_owned(pid_) || reaped_) return;
    if (as_handle(pid_) == ::GetCurrentProcess()) return;
    ::TerminateProcess(as_handle(pid_), exit_code);
}

Result<SpawnedChild> spawn_with_output(const std::filesystem::path& program, std::span<const std::string> args) {
    using win32::Stream;
    auto path = win32::tool_program(path_text(program));
    if (!path) return failure_of(path);
    auto started = win32::start_process(*path, win32::command_line(win32::narrow(*path), args), Stream::inherit,
                                        Stream::pipe, Stream::null_device, long_lived_job());
    if (!started) return failure_of(started);
    return SpawnedChild{ChildProcess(win32::as_value(started->process.release())),
                        OutputStream(std::move(started->out).owned())};
}

Result<std::filesystem::path> executable_dir() {
    const auto exe = executable_path();
    if (!exe) return std::unexpected(exe.error());
    return exe->parent_path();
}

Result<std::filesystem::path> executable_path() {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) return std::unexpected(win32::last_error());
        if (length < name.size()) {
            name.resize(length);
            return std::filesystem::path(name);
        }
        if (name.size() >= 32768) return std::unexpected(os_error(ERROR_INSUFFICIENT_BUFFER));
        name.resize(name.size() * 2);
    }
}

}  // namespace norvik::platform
