/*
 * Runs a program as a child with its standard input and output on pipes, and trades one command
 * line for one answer line at a time. The constructor starts the child, call writes a line and
 * reads until a whole answer line is there, and the destructor closes both pipes and reaps the
 * child. Bytes read past an answer wait in pending_ for the next call, so answers come back in
 * order.
 */
#include "invoke_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace norvik::test {

InvokeSession::InvokeSession(const std::filesystem::path& program) {
    int in[2];
    int out[2];
    // O_CLOEXEC keeps these ends out of the child; only the dup2 copies onto 0 and 1 are
    // inherited.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::string path = program.string();
    std::vector<char*> argv = {path.data(), nullptr};
    const int error = posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    to_child_ = in[1];
    from_child_ = out[0];
    if (error != 0) throw std::runtime_error("cannot start " + path);
}

InvokeSession::~InvokeSession() {
    ::close(to_child_);
    ::close(from_child_);
    int status = 0;
    // Retries the wait whenever a signal interrupts it.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
}

std::string InvokeSession::call(const std::string& name, const std::string& args) {
    const std::string line = name + " " + args + "\n";
    if (::write(to_child_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        return "no answer";
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (true) {
        // A line left from an earlier read is answered before reading again.
        const std::size_t newline = pending_.find('\n');
        if (newline != std::string::npos) {
            std::string answer = pending_.substr(0, newline);
            pending_.erase(0, newline + 1);
            return answer;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return "no answer";
        pollfd ready = {from_child_, POLLIN, 0};
        // A timeout or interrupted poll goes back to the deadline check.
        if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
        char chunk[4096];
        const ssize_t n = ::read(from_child_, chunk, sizeof chunk);
        // Zero means the child closed its output.
        if (n <= 0) return "no answer";
        pending_.append(chunk, static_cast<std::size_t>(n));
    }
}

}  // namespace norvik::test
