/*
 * Runs norvik-invoke as a child process tied to this one by two pipes: the child reads the first
 * as its input and writes the second as its output, and this side keeps the opposite ends. `send`
 * writes to the child, `read_line` gathers what arrives in `pending_` and returns it one line at a
 * time, and `ask` does both. `finish` closes the input, reaps the child and clears `pid_`, so the
 * destructor waits only when `finish` has not run yet.
 */
#include "invoke_session.hpp"

#include "platform/sim/machine.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace norvik::test {

InvokeSession::InvokeSession(const TestMachine& machine, const std::vector<std::string>& args) {
    int in[2];
    int out[2];
    // O_CLOEXEC keeps the ends this side keeps out of the child, so the child sees end of input
    // once `to_child_` is closed.
    if (::pipe2(in, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe failed";
        return;
    }
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe failed";
        ::close(in[0]);
        ::close(in[1]);
        return;
    }
    const auto pid = spawn_program(invoke_path(), args, {{sim::machine_env, machine.root().string()}},
                                   {in[0], out[1], -1});
    if (pid) {
        pid_ = *pid;
    } else {
        ADD_FAILURE() << pid.error();
    }
    ::close(in[0]);
    ::close(out[1]);
    to_child_ = in[1];
    from_child_ = out[0];
}

InvokeSession::~InvokeSession() {
    close_input();
    if (from_child_ >= 0) ::close(from_child_);
    if (pid_ > 0) (void)finish();
}

bool InvokeSession::send(std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(to_child_, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        // A partial write loops on the rest; a write of zero or a failure other than EINTR gives
        // false.
        if (n <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::optional<std::string> InvokeSession::read_line() {
    // One deadline covers the whole call: each poll waits only for the time that is left, so
    // repeated wakeups cannot stretch it past a minute.
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (true) {
        const std::size_t newline = pending_.find('\n');
        if (newline != std::string::npos) {
            std::string line = pending_.substr(0, newline);
            pending_.erase(0, newline + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd ready = {from_child_, POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno != EINTR) return std::nullopt;
        // A timeout or EINTR loops back, and the deadline check above ends the wait.
        if (polled <= 0) continue;
        char chunk[4096];
        const ssize_t n = ::read(from_child_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        // End of file or a read error ends it; a last line without a line feed stays in `pending_`
        // and is never returned.
        if (n <= 0) return std::nullopt;
        pending_.append(chunk, static_cast<std::size_t>(n));
    }
}

std::string InvokeSession::answer() { return read_line().value_or("no answer"); }

std::string InvokeSession::ask(std::string_view line) {
    if (!send(std::string(line) + "\n")) return "no answer";
    return answer();
}

void InvokeSession::close_input() {
    if (to_child_ >= 0) ::close(to_child_);
    to_child_ = -1;
}

int InvokeSession::finish() {
    close_input();
    if (pid_ <= 0) return -1;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    // A child ended by a signal gives -1, not the signal number.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace norvik::test
