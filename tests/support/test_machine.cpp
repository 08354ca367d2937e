/*
 * Helpers for tests that run the winsim and norvik-invoke programs against a simulated machine.
 * `spawn_program` starts a child with posix_spawn on given descriptors and environment;
 * `run_program` wraps it with three pipes, feeds and drains them through `pump`, then reaps the
 * child. `TempDir` owns a fresh folder and removes it when destroyed. `TestMachine` builds a
 * machine under `dir_` by running winsim init, points the machine environment variable at its root
 * for its lifetime, restores the previous value afterwards, and its methods run the programs
 * against that root and read the files it holds.
 */
#include "test_machine.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

// The current process environment, copied by `child_environment`.
extern char** environ;

namespace norvik::test {

namespace fs = std::filesystem;

fs::path winsim_path() { return NORVIK_WINSIM_PATH; }
fs::path invoke_path() { return NORVIK_INVOKE_PATH; }
fs::path source_dir() { return NORVIK_SOURCE_DIR; }

namespace {

// The environment of this process with `extra` set on top.
std::vector<std::string> child_environment(const std::map<std::string, std::string>& extra) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        // Inherited entries named in `extra` are dropped so each name appears once: with PATH in
        // `extra`, the inherited PATH line goes and `extra`'s value is appended.
        if (!extra.contains(name)) entries.push_back(text);
    }
    for (const auto& [name, value] : extra) entries.push_back(name + "=" + value);
    return entries;
}

std::vector<char*> c_strings(std::vector<std::string>& texts) {
    std::vector<char*> out;
    // The pointers point into `texts`, which must stay alive and unchanged until `posix_spawn`
    // returns; the trailing null ends the argv or envp array.
    for (std::string& text : texts) out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

// Feeds `input` to fds[0] and drains fds[1], fds[2] at the same time.
void pump(int in_fd, int out_fd, int err_fd, const std::string& input, ProgramRun& run) {
    // Writing and reading are polled together, so a child that fills its output pipe while input
    // is still being fed cannot leave both sides blocked.
    pollfd fds[3] = {{in_fd, POLLOUT, 0}, {out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* sinks[3] = {nullptr, &run.out, &run.err};
    std::size_t written = 0;
    // With no input, the child's input is closed at once and it sees end of file.
    if (input.empty()) {
        ::close(fds[0].fd);
        fds[0].fd = -1;
    }
    char buffer[65536];
    while (fds[0].fd >= 0 || fds[1].fd >= 0 || fds[2].fd >= 0) {
        // Poll waits without a timeout; the loop ends only when all three descriptors are closed.
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].fd >= 0 && fds[0].revents != 0) {
            const ssize_t n = ::write(fds[0].fd, input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<std::size_t>(n);
            // Any write error other than EINTR or EAGAIN, such as EPIPE from a child that stopped
            // reading, closes the input and drops the rest; SIGPIPE is ignored, so this returns an
            // error instead of killing the test.
            if ((n < 0 && errno != EINTR && errno != EAGAIN) || written == input.size()) {
                ::close(fds[0].fd);
                fds[0].fd = -1;
            }
        }
        for (int i = 1; i < 3; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            // A hang-up also sets revents; once the pipe is empty, read returns 0 and the
            // descriptor is closed.
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
            }
        }
    }
}

std::string joined(const std::vector<std::string>& args) {
    std::string text;
    // Each argument gets a leading space, so {"init", "--demo"} becomes " init --demo", which
    // reads well after a program name in messages.
    for (const std::string& arg : args) text += " " + arg;
    return text;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Trailing carriage returns are removed so CRLF output compares like LF; a last line
        // without a line feed is still kept, and empty text gives no lines.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

std::expected<pid_t, std::string> spawn_program(const fs::path& program, const std::vector<std::string>& args,
                                                const std::map<std::string, std::string>& env,
                                                const std::array<int, 3>& fds) {
    // A child that exits without reading its input must not kill the test with SIGPIPE.
    static std::once_flag ignore_sigpipe;
    // Signal dispositions are process-wide, so this is set only once.
    std::call_once(ignore_sigpipe, [] { ::signal(SIGPIPE, SIG_IGN); });

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int target = 0; target < 3; ++target) {
        // A descriptor of -1 leaves that stream as the child inherits it.
        if (fds[target] >= 0) posix_spawn_file_actions_adddup2(&actions, fds[target], target);
    }
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t all;
    sigfillset(&all);
    // Every signal is reset to its default in the child; otherwise the SIGPIPE ignored above would
    // carry across exec.
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> argv_texts{program.string()};
    argv_texts.insert(argv_texts.end(), args.begin(), args.end());
    std::vector<std::string> env_texts = child_environment(env);
    std::vector<char*> argv = c_strings(argv_texts);
    std::vector<char*> envp = c_strings(env_texts);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // `posix_spawn` returns the error number rather than setting errno.
    if (error != 0) return std::unexpected("cannot start " + program.string() + ": " + std::strerror(error));
    return pid;
}

ProgramRun run_program(const fs::path& program, const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& env, const std::string& input) {
    ProgramRun run;
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (::pipe2(in_pipe, O_CLOEXEC) != 0) return run;
    if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) {
        run.err = std::strerror(errno);
        return run;
    }
    const auto pid = spawn_program(program, args, env, {in_pipe[0], out_pipe[1], err_pipe[1]});
    ::close(in_pipe[0]);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    // The child's pipe ends were closed above whether or not the spawn succeeded; on failure this
    // side's ends are closed too.
    if (!pid) {
        ::close(in_pipe[1]), ::close(out_pipe[0]), ::close(err_pipe[0]);
        run.err = pid.error();
        return run;
    }
    pump(in_pipe[1], out_pipe[0], err_pipe[0], input, run);
    int status = 0;
    while (::waitpid(*pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
    // A child killed by a signal gets its negative number, e.g. -9 for SIGKILL.
    if (WIFSIGNALED(status)) run.exit_code = -WTERMSIG(status);
    return run;
}

TempDir::TempDir() {
    // `mkdtemp` replaces the XXXXXX in place, so the string's own buffer is passed.
    std::string pattern = (fs::temp_directory_path() / "norvik-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder: " + std::string(std::strerror(errno)));
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
    if (!ec) return;
    // A test may have taken permissions away; give them back and retry.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // Symlinks are skipped because `permissions` would follow them to targets outside the
        // folder.
        if (!it->is_symlink()) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(path_, ec);
}

TestMachine::TestMachine() : TestMachine(std::vector<std::string>{"--demo"}) {}

TestMachine::TestMachine(std::initializer_list<InitFlag> init_flags)
    : TestMachine([&] {
          std::vector<std::string> flags;
          for (const InitFlag& flag : init_flags) flags.push_back(flag.text);
          return flags;
      }()) {}

// `root_` is built from `dir_`, so `dir_` must be declared before `root_`; members are initialized
// in declaration order.
TestMachine::TestMachine(const std::vector<std::string>& init_flags) : root_(dir_.path() / "machine") {
    std::vector<std::string> args{"init"};
    args.insert(args.end(), init_flags.begin(), init_flags.end());
    args.push_back(root_.string());
    // Runs e.g. "winsim init --demo <root>"; a nonzero exit throws with winsim's error output.
    const ProgramRun run = run_program(winsim_path(), args);
    if (run.exit_code != 0) throw std::runtime_error("winsim" + joined(args) + " failed: " + run.err);
    // The earlier value is saved for the destructor; the variable is process-wide, so a test sees
    // only the most recently built machine's root.
    if (const char* previous = std::getenv(sim::machine_env)) {
        had_env_ = true;
        previous_env_ = previous;
    }
    ::setenv(sim::machine_env, root_.c_str(), 1);
}

TestMachine::~TestMachine() {
    if (had_env_) {
        ::setenv(sim::machine_env, previous_env_.c_str(), 1);
    } else {
        ::unsetenv(sim::machine_env);
    }
}

std::string TestMachine::winsim(const std::vector<std::string>& args) const {
    // The root is passed in the child's environment, not taken from this process's variable.
    const ProgramRun run = run_program(winsim_path(), args, {{sim::machine_env, root_.string()}});
    if (run.exit_code != 0) {
        ADD_FAILURE() << "winsim" << joined(args) << " exited with " << run.exit_code << ": " << run.err;
    }
    return run.out;
}

ProgramRun TestMachine::invoke_run(const std::vector<std::string>& args, const std::string& input) const {
    return run_program(invoke_path(), args, {{sim::machine_env, root_.string()}}, input);
}

std::vector<std::string> TestMachine::invoke(const std::vector<std::string>& args) const {
    const ProgramRun run = invoke_run(args);
    // A failed run is recorded but does not stop the test; its output lines are still returned.
    if (run.exit_code != 0) {
        ADD_FAILURE() << "norvik-invoke" << joined(args) << " exited with " << run.exit_code << ": " << run.err;
    }
    return lines_of(run.out);
}

fs::path TestMachine::data_dir() const {
    const nlohmann::json settings = machine().settings();
    // The settings JSON gives the roaming app data folder, and Norvik is appended to it.
    return fs::path(settings["known_folders"]["roaming_app_data"].get<std::string>()) / "Norvik";
}

fs::path TestMachine::install_script(const std::string& name, const std::string& body) const {
    const fs::path path = machine().system32() / name;
    write_file(path, "#!/bin/sh\n" + body);
    // The mode is replaced, not added to, giving 0755 so the script can be run.
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    return path;
}

std::vector<nlohmann::json> TestMachine::tool_log() const {
    std::vector<nlohmann::json> entries;
    // tools.log holds one JSON object per line; blank lines are skipped, and a missing log yields
    // no entries.
    for (const std::string& line : lines_of(read_file(root_ / "tools.log"))) {
        if (!line.empty()) entries.push_back(nlohmann::json::parse(line));
    }
    return entries;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    // A missing or unreadable file gives an empty string, not an error.
    bytes << in.rdbuf();
    return bytes.str();
}

void write_file(const fs::path& path, const std::string& bytes) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Checked after writing, so a failure to open or to write throws.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace norvik::test
