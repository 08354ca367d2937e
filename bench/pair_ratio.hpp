#pragma once
// What the side-by-side benchmarks share: timing, the spread of per-pair
// ratios, rows of the table `./dev bench` prints, and starting a process.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace norvik::bench {

inline double elapsed_ms(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// The median and quartiles of some values (linear between neighbours).
struct Spread {
    double median = 0;
    double low = 0;   // first quartile
    double high = 0;  // third quartile
    std::size_t count = 0;
};

inline double quantile(const std::vector<double>& sorted, double q) {
    const double at = q * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(at);
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (sorted[above] - sorted[below]) * (at - static_cast<double>(below));
}

inline Spread spread_of(std::vector<double> values) {
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    return {quantile(values, 0.5), quantile(values, 0.25), quantile(values, 0.75), values.size()};
}

// One row of the table: `comparison` against `baseline`, the spread of the
// per-pair ratios, and the goal ("-" for none). Printed, and appended as a
// tab-separated line to the file NORVIK_BENCH_TABLE names, when it is set.
inline void report_row(const std::string& comparison, const std::string& baseline, const Spread& ratio,
                       const std::string& goal) {
    std::printf("%s / %s: median %.2f, quartiles %.2f..%.2f, %zu pairs (goal %s)\n", comparison.c_str(),
                baseline.c_str(), ratio.median, ratio.low, ratio.high, ratio.count, goal.c_str());
    const char* table = std::getenv("NORVIK_BENCH_TABLE");
    if (table == nullptr || *table == '\0') return;
    if (FILE* out = std::fopen(table, "a")) {
        std::fprintf(out, "%s\t%s\t%.2f\t%.2f\t%.2f\t%zu\t%s\n", comparison.c_str(), baseline.c_str(),
                     ratio.median, ratio.low, ratio.high, ratio.count, goal.c_str());
        std::fclose(out);
    }
}

// Starts `argv` (looked up on PATH) with the given standard input and output
// (-1: /dev/null); returns its id, or -1.
inline pid_t start_process(std::vector<std::string> argv, int input, int output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input >= 0) {
        posix_spawn_file_actions_adddup2(&actions, input, 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    if (output >= 0) {
        posix_spawn_file_actions_adddup2(&actions, output, 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    std::vector<char*> args;
    for (auto& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

// Waits for the process; true when it exited with 0.
inline bool succeeded(pid_t pid) {
    if (pid < 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace norvik::bench
