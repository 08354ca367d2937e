// Long-lived children with a piped standard output (the frame-time reader's
// PresentMon).
#include "platform/platform.hpp"
#include "base/failure.hpp"
#include "platform/sim/spawn.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <utility>

namespace norvik::platform {

namespace {

// Reaps a child that is still running without making the caller wait.
void reap_in_background(std::intptr_t pid) {
    const auto id = static_cast<pid_t>(pid);
    if (::waitpid(id, nullptr, WNOHANG) != 0) return;  // reaped now, or not ours
    try {
        std::thread([id] {
            while (::waitpid(id, nullptr, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (...) {
        // No thread: the child stays a zombie until this process ends.
    }
}

}  // namespace

Result<std::size_t> OutputStream::read(std::span<char> buffer) {
    if (!pipe_.valid()) return std::unexpected(os_error(win_error::invalid_handle));
    while (true) {
        const ssize_t n = ::read(static_cast<int>(pipe_.get()), buffer.data(), buffer.size());
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) return std::unexpected(os_error(std::error_code(errno, std::system_category())));
    }
}

ChildProcess::ChildProcess(std::intptr_t pid) : pid_(pid) {}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), reaped_(std::exchange(other.reaped_, false)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        if (pid_ > 0 && !reaped_) reap_in_background(pid_);
        pid_ = std::exchange(other.pid_, -1);
        reaped_ = std::exchange(other.reaped_, false);
    }
    return *this;
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0 && !reaped_) reap_in_background(pid_);
}

bool ChildProcess::has_exited() {
    if (pid_ <= 0 || reaped_) return true;
    const pid_t result = ::waitpid(static_cast<pid_t>(pid_), nullptr, WNOHANG);
    if (result == 0) return false;
    if (result < 0 && errno == EINTR) return false;
    reaped_ = true;  // ended, or no longer our child
    return true;
}

// The exit code cannot be chosen for a killed process on Linux.
void ChildProcess::terminate(std::uint32_t) {
    if (pid_ > 0 && !reaped_) ::kill(static_cast<pid_t>(pid_), SIGKILL);
}

Result<SpawnedChild> spawn_with_output(const std::filesystem::path& program,
                                       std::span<const std::string> args) {
    using sim_detail::Stream;
    auto spawned = sim_detail::spawn_process(program, args, Stream::inherit, Stream::pipe, Stream::null_device);
    if (!spawned) return failure_of(spawned);
    return SpawnedChild{ChildProcess(spawned->pid), OutputStream(OwnedHandle(spawned->out))};
}

}  // namespace norvik::platform
