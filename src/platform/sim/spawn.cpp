/*
 * Starts child programs with posix_spawn and collects their exit codes. spawn_process opens a
 * close-on-exec pipe for each piped stream, lets a SpawnSetup record the redirections and signal
 * state, starts the child and hands back its pid and the read ends. A failure before or at the
 * start closes every pipe end opened so far and maps errno to a Windows-style error through
 * spawn_error. wait_exit_code and wait_exit_code_until reap the child and turn its wait status
 * into one number.
 */
#include "platform/sim/spawn.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <vector>

extern char** environ;

namespace norvik::platform::sim_detail {

namespace {

// Both ends start at -1 so close_fd on a pipe that was never opened does nothing.
struct PipeFds {
    int read = -1;
    int write = -1;
};

void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Owns the spawn attributes and file actions for one start.
class SpawnSetup {
public:
    // The child gets every signal reset to its default and none blocked, whatever this process
    // ignores or masks; setpgroup with 0 makes the child's pid its group id.
    explicit SpawnSetup(bool own_group) {
        posix_spawn_file_actions_init(&actions_);
        posix_spawnattr_init(&attr_);
        sigset_t all;
        sigfillset(&all);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attr_, &all);
        posix_spawnattr_setsigmask(&attr_, &none);
        short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
        if (own_group) {
            posix_spawnattr_setpgroup(&attr_, 0);
            flags |= POSIX_SPAWN_SETPGROUP;
        }
        posix_spawnattr_setflags(&attr_, flags);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attr_);
    }

    // Returns 0 or an errno value.
    int route(int target, Stream stream, const PipeFds& pipe) {
        switch (stream) {
            case Stream::inherit:
                return 0;
            // stdin (target 0) opens read-only, stdout and stderr write-only.
            case Stream::null_device:
                return posix_spawn_file_actions_addopen(&actions_, target, "/dev/null",
                                                        target == 0 ? O_RDONLY : O_WRONLY, 0);
            case Stream::pipe:
                // The dup2 copy on the target stays open in the child, while the original pipe
                // ends, opened with O_CLOEXEC, close at exec.
                return posix_spawn_file_actions_adddup2(&actions_, pipe.write, target);
        }
        return EINVAL;
    }

    int start(pid_t& pid, const std::string& path, std::vector<char*>& argv) {
        return posix_spawn(&pid, path.c_str(), &actions_, &attr_, argv.data(), environ);
    }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attr_;
};

int open_pipe(Stream stream, PipeFds& fds) {
    if (stream != Stream::pipe) return 0;
    int ends[2];
    // O_CLOEXEC keeps the ends from leaking into this or any other child through exec.
    if (::pipe2(ends, O_CLOEXEC) != 0) return errno;
    fds = {ends[0], ends[1]};
    return 0;
}

}  // namespace

OsError spawn_error(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return os_error(win_error::file_not_found);
        case EACCES:
        case EPERM:
            return os_error(win_error::access_denied);
        case ENOEXEC:
            // ENOEXEC maps to 193, the not-a-program code named in the header.
            return os_error(193);
        default:
            return os_error(std::error_code(error, std::system_category()));
    }
}

Result<Spawned> spawn_process(const std::filesystem::path& program, std::span<const std::string> args,
                              Stream in, Stream out, Stream err, bool own_group) {
    PipeFds out_pipe;
    PipeFds err_pipe;
    const auto fail = [&](int error) -> Result<Spawned> {
        close_fd(out_pipe.read), close_fd(out_pipe.write);
        close_fd(err_pipe.read), close_fd(err_pipe.write);
        return std::unexpected(spawn_error(error));
    };
    if (int e = open_pipe(out, out_pipe)) return fail(e);
    if (int e = open_pipe(err, err_pipe)) return fail(e);

    SpawnSetup setup(own_group);
    if (int e = setup.route(0, in, {})) return fail(e);
    if (int e = setup.route(1, out, out_pipe)) return fail(e);
    if (int e = setup.route(2, err, err_pipe)) return fail(e);

    const std::string path = program.string();
    std::vector<std::string> texts;
    texts.reserve(args.size() + 1);
    // argv[0] is the path as spawned, followed by the caller's args.
    texts.push_back(path);
    texts.insert(texts.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into texts, which must stay alive and unchanged until posix_spawn returns.
    for (std::string& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);

    Spawned spawned;
    if (int e = setup.start(spawned.pid, path, argv)) return fail(e);
    // The parent closes its write ends so the reader sees end of file once the child, and whatever
    // inherited them, has exited.
    close_fd(out_pipe.write);
    close_fd(err_pipe.write);
    spawned.out = out_pipe.read;
    spawned.err = err_pipe.read;
    return spawned;
}

namespace {

std::uint32_t exit_code_of(int status) {
    if (WIFEXITED(status)) return static_cast<std::uint32_t>(WEXITSTATUS(status));
    // A killed child reports 128 + signal, e.g. SIGKILL (9) gives 137; any other status gives 1.
    if (WIFSIGNALED(status)) return 128u + static_cast<std::uint32_t>(WTERMSIG(status));
    return 1;
}

}  // namespace

std::uint32_t wait_exit_code(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        // Errors other than EINTR, such as a child already reaped, report exit code 1.
        if (errno != EINTR) return 1;
    }
    return exit_code_of(status);
}

std::optional<std::uint32_t> wait_exit_code_until(pid_t pid, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        // WNOHANG returns 0 while the child runs, so the loop polls every 2 ms until it ends or
        // the deadline passes; a waitpid error other than EINTR counts as exit code 1.
        if (ended == pid) return exit_code_of(status);
        if (ended < 0 && errno != EINTR) return 1;
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace norvik::platform::sim_detail
