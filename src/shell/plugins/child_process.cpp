/*
 * Starts programs with posix_spawn or posix_spawnp and the current environment, and reaps them
 * with waitpid. spawn builds an argv whose first entry is the program itself, and it retries while
 * the program file is busy. run_and_wait then blocks until the child ends and turns its status
 * into error text. start_detached instead leaves the wait to a detached thread, so the child is
 * reaped without blocking the caller.
 */
#include "shell/plugins/child_process.hpp"

#include "base/failure.hpp"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace norvik::plugins {

namespace {

// The pointers point into program and args, so those must outlive the returned vector. The casts
// exist only because posix_spawn takes char* const[].
std::vector<char*> make_argv(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

std::expected<pid_t, std::string> spawn(const std::string& program, const std::vector<std::string>& args,
                                        bool search_path) {
    auto argv = make_argv(program, args);
    pid_t pid = 0;
    int rc = 0;
    // A freshly written program can be busy for a moment while another
    // thread's child still holds the writer's descriptor.
    for (int attempt = 0; attempt < 50; ++attempt) {
        rc = search_path ? posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ)
                         : posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
        // Only ETXTBSY is retried: up to 50 tries 20 ms apart, about one second in all. Any other
        // code ends the loop at once.
        if (rc != ETXTBSY) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (rc != 0) return std::unexpected(std::string("could not be started: ") + std::strerror(rc));
    return pid;
}

std::expected<int, std::string> wait_for(pid_t pid) {
    int status = 0;
    // A wait interrupted by a signal is restarted. The raw status is returned for the caller to
    // decode.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return std::unexpected(std::string("waiting for a child failed: ") + std::strerror(errno));
    }
    return status;
}

}  // namespace

std::expected<void, std::string> run_and_wait(const std::string& program, const std::vector<std::string>& args) {
    const auto pid = spawn(program, args, false);
    if (!pid) return failure_of(pid);
    const auto status = wait_for(*pid);
    if (!status) return failure_of(status);
    // Only a normal exit with code 0 succeeds. For example, exit 3 gives "exited with code 3", and
    // SIGKILL gives "was ended by signal 9".
    if (WIFEXITED(*status) && WEXITSTATUS(*status) == 0) return {};
    if (WIFEXITED(*status)) return std::unexpected("exited with code " + std::to_string(WEXITSTATUS(*status)));
    return std::unexpected("was ended by signal " + std::to_string(WTERMSIG(*status)));
}

std::expected<void, std::string> start_detached(const std::string& program, const std::vector<std::string>& args) {
    // A bare name such as "xdg-open" is looked up in PATH. Any name with a slash, relative or
    // absolute, is used as given.
    const bool search = program.find('/') == std::string::npos;
    const auto pid = spawn(program, args, search);
    if (!pid) return failure_of(pid);
    // The thread holds only a copy of the pid, so it can outlive this call.
    std::thread([p = *pid] { (void)wait_for(p); }).detach();
    return {};
}

}  // namespace norvik::plugins
