// dir_size against `du -sb` on the same generated tree (100,000 files in
// 2,000 folders, as deep as a FiveM server cache on the simulated machine),
// side by side in one run. Prints dir_size's time as a multiple of du's;
// goal: at most 1.2. du's time includes starting its process.
#include "setup/dir_size.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int top_folders = 40;
constexpr int folders_per_top = 49;  // 40 + 40 * 49 = 2,000 folders
constexpr int files_per_leaf = 51;   // 1,960 leaves * 51 = 99,960 files
constexpr int files_per_top = 1;     // and 40 at the top: 100,000

fs::path tree_root;
double best_ratio = 0;

void write_sized(const fs::path& path, std::size_t bytes) {
    std::ofstream out(path, std::ios::binary);
    const std::string content(bytes, 'x');
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

// File sizes of 0 to 4 KiB; returns their sum.
std::uint64_t make_tree(const fs::path& root) {
    std::uint64_t total = 0;
    std::size_t n = 0;
    const auto add_file = [&](const fs::path& path) {
        const std::size_t bytes = n++ * 37 % 4097;
        write_sized(path, bytes);
        total += bytes;
    };
    for (int t = 0; t < top_folders; ++t) {
        const fs::path top = root / ("top" + std::to_string(t));
        fs::create_directories(top);
        for (int f = 0; f < files_per_top; ++f) add_file(top / ("file" + std::to_string(f) + ".bin"));
        for (int s = 0; s < folders_per_top; ++s) {
            const fs::path leaf = top / ("sub" + std::to_string(s));
            fs::create_directory(leaf);
            for (int f = 0; f < files_per_leaf; ++f) add_file(leaf / ("cache" + std::to_string(f) + ".dat"));
        }
    }
    return total;
}

// `du -sb ROOT` with its output thrown away; false when it did not succeed.
bool run_du(const fs::path& root) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string du = "du", sb = "-sb", path = root.string();
    char* argv[] = {du.data(), sb.data(), path.data(), nullptr};
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, "du", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double elapsed_ms(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// Each iteration times both walks, in alternating order, so that both meet
// the same load; the fastest run of each is compared.
void BM_dir_size_vs_du(benchmark::State& state) {
    double best_ours = 1e300;
    double best_du = 1e300;
    std::uint64_t bytes = 0;
    bool du_first = false;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int turn = 0; turn < 2; ++turn) {
            const auto begin = std::chrono::steady_clock::now();
            if ((turn == 0) == du_first) {
                if (!run_du(tree_root)) state.SkipWithError("du -sb did not succeed");
                best_du = std::min(best_du, elapsed_ms(begin));
            } else {
                bytes = norvik::setup::dir_size(tree_root);
                benchmark::DoNotOptimize(bytes);
                best_ours = std::min(best_ours, elapsed_ms(begin));
            }
        }
        du_first = !du_first;
        state.SetIterationTime(elapsed_ms(start) / 1000);
    }
    state.counters["dir_size_ms"] = best_ours;
    state.counters["du_ms"] = best_du;
    state.counters["ratio"] = best_ours / best_du;
    state.counters["bytes"] = static_cast<double>(bytes);
    best_ratio = best_ours / best_du;
}

BENCHMARK(BM_dir_size_vs_du)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/norvik-dir-size-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    tree_root = fs::path(pattern) / "machine/drives/C/Users/me/AppData/Local/FiveM/FiveM.app/data/server-cache";
    std::printf("generating 100,000 files in 2,000 folders under %s\n", tree_root.c_str());
    const std::uint64_t expected = make_tree(tree_root);
    const std::uint64_t measured = norvik::setup::dir_size(tree_root);
    std::printf("file bytes %llu, dir_size %llu\n", static_cast<unsigned long long>(expected),
                static_cast<unsigned long long>(measured));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("dir_size / du -sb = %.2f (fastest of each; goal: at most 1.20)\n", best_ratio);

    std::error_code ec;
    fs::remove_all(pattern, ec);
    return measured == expected ? 0 : 1;
}
