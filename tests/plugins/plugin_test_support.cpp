/*
 * Implements the plugin test helpers: an environment variable override undone by its destructor,
 * file writing with an optional execute bit, polling until a file has content, running an external
 * tool with its output captured, and listing a folder. run_tool blocks until the child exits.
 */
#include "plugin_test_support.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace norvik::plugins::test {

ScopedEnv::ScopedEnv(std::string name, const std::string& value) : name_(std::move(name)) {
    // old_ stays empty when the variable was unset, which tells the destructor to unset it instead
    // of restoring a value.
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    ::setenv(name_.c_str(), value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
    if (old_) {
        ::setenv(name_.c_str(), old_->c_str(), 1);
    } else {
        ::unsetenv(name_.c_str());
    }
}

void write_file(const std::filesystem::path& path, const std::string& bytes, bool executable) {
    norvik::test::write_file(path, bytes);
    if (executable) {
        // owner_all is added to the existing bits, giving the owner read, write and execute.
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
    }
}

std::optional<std::string> wait_for_file(const std::filesystem::path& path, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code ec;
        // On error this overload of file_size returns uintmax_t(-1), which is above zero, so ec
        // must be checked as well.
        if (std::filesystem::file_size(path, ec) > 0 && !ec) return read_file(path);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

ToolRun run_tool(const std::vector<std::string>& argv, const std::filesystem::path& cwd) {
    int pipe_fds[2];
    // Close-on-exec closes the original descriptors in the child, which keeps only the duplicates
    // at 1 and 2.
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    ToolRun run;
    if (rc != 0) {
        ::close(pipe_fds[0]);
        // exit_code keeps its -1 default when the program could not start.
        run.output = argv[0] + ": cannot start";
        return run;
    }
    char buf[4096];
    ssize_t n = 0;
    while ((n = ::read(pipe_fds[0], buf, sizeof buf)) > 0) run.output.append(buf, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal yields the negated signal number; SIGKILL, for example, gives -9.
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return run;
}

std::vector<std::filesystem::path> list_dir(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    // With the error_code form, a missing or unreadable folder yields the end iterator and so an
    // empty list.
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) out.push_back(e.path());
    return out;
}

}  // namespace norvik::plugins::test
