#pragma once
// Test helpers: simulated machines in temporary folders, and running the
// project's programs (winsim, norvik-invoke) as real processes.

#include "platform/sim/machine.hpp"

#include <nlohmann/json.hpp>

#include <sys/types.h>

#include <array>
#include <expected>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace norvik::test {

std::filesystem::path winsim_path();
std::filesystem::path invoke_path();
std::filesystem::path source_dir();

struct ProgramRun {
    int exit_code = -1;  // -signal when killed by a signal
    std::string out;
    std::string err;
};

// Starts a program with arguments and extra environment variables, every
// signal at its default; fds[0..2], where not negative, become its standard
// input, output and error. The pid, or the error text.
std::expected<pid_t, std::string> spawn_program(const std::filesystem::path& program,
                                                const std::vector<std::string>& args,
                                                const std::map<std::string, std::string>& env,
                                                const std::array<int, 3>& fds);

// Runs a program with arguments and extra environment variables, with
// `input` on its standard input; waits for it.
ProgramRun run_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& env = {},
                       const std::string& input = {});

// A fresh folder below the system's temporary folder, removed at the end.
class TempDir {
public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// One flag of `winsim init`. It has no default constructor, so that
// `TestMachine m{{}}` and `TestMachine m({})` both mean "no flags".
struct InitFlag {
    InitFlag(const char* flag) : text(flag) {}
    InitFlag(std::string flag) : text(std::move(flag)) {}
    std::string text;
};

// A simulated machine made by `winsim init <flags> DIR`. While it lives,
// NORVIK_MACHINE names it in this process, so core functions called
// in-process act on it. The default machine is the demo machine (--demo).
class TestMachine {
public:
    TestMachine();
    explicit TestMachine(std::initializer_list<InitFlag> init_flags);
    explicit TestMachine(const std::vector<std::string>& init_flags);
    TestMachine(const TestMachine&) = delete;
    TestMachine& operator=(const TestMachine&) = delete;
    ~TestMachine();

    const std::filesystem::path& root() const { return root_; }
    sim::Machine machine() const { return sim::Machine(root_); }

    // `winsim ARGS` on this machine; fails the test on a non-zero exit.
    std::string winsim(const std::vector<std::string>& args) const;
    // `norvik-invoke ARGS` on this machine; the output lines.
    std::vector<std::string> invoke(const std::vector<std::string>& args) const;
    ProgramRun invoke_run(const std::vector<std::string>& args, const std::string& input = {}) const;

    // The data folder of the program on this machine.
    std::filesystem::path data_dir() const;

    // Writes an executable /bin/sh script `name` into System32 (so a bare
    // name finds it through the machine's Path); `body` follows "#!/bin/sh".
    std::filesystem::path install_script(const std::string& name, const std::string& body) const;
    // The entries of tools.log, oldest first.
    std::vector<nlohmann::json> tool_log() const;

private:
    TempDir dir_;
    std::filesystem::path root_;
    std::string previous_env_;
    bool had_env_ = false;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

}  // namespace norvik::test
