#pragma once
// Helpers of the plugin tests: temporary folders, files, environment
// variables, and running tools (openssl, minisign) as processes.

#include "../support/test_machine.hpp"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace norvik::plugins::test {

using norvik::test::read_file;
using norvik::test::TempDir;

// Sets an environment variable while it lives and restores the old value.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::string& value);
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv();

private:
    std::string name_;
    std::optional<std::string> old_;
};

// Writes a file (and its folders); `executable` adds the owner's execute right.
void write_file(const std::filesystem::path& path, const std::string& bytes, bool executable = false);

// Waits until the file exists and is not empty; its content, or nothing.
std::optional<std::string> wait_for_file(const std::filesystem::path& path,
                                         std::chrono::milliseconds timeout = std::chrono::seconds(10));

struct ToolRun {
    int exit_code = -1;
    std::string output;  // standard output and error together
};

// Runs argv[0] (searched in PATH) with the rest as arguments, in `cwd` when
// given, standard input from /dev/null; waits for it.
ToolRun run_tool(const std::vector<std::string>& argv, const std::filesystem::path& cwd = {});

std::vector<std::filesystem::path> list_dir(const std::filesystem::path& dir);

}  // namespace norvik::plugins::test
