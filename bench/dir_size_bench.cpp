// dir_size against `du -sb` on the same trees, side by side in one run:
//  - wide: 100,000 files in 2,000 folders, as a FiveM server cache;
//  - deep: a chain of 2,000 nested folders, one file in each.
// Each pair times both walks once, in alternating order so both meet the same
// load; the row is the spread of the per-pair ratios dir_size / du. du's time
// includes starting its process.
// Goals: wide at most 1.2, deep at most 1.5.
#include "platform/platform.hpp"
#include "pair_ratio.hpp"
#include "setup/dir_size.hpp"

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

constexpr int top_folders = 40;
constexpr int folders_per_top = 49;  // 40 + 40 * 49 = 2,000 folders
constexpr int files_per_leaf = 51;   // 1,960 leaves * 51 = 99,960 files
constexpr int files_per_top = 1;     // and 40 at the top: 100,000
constexpr int chain_depth = 2000;

fs::path wide_root;
fs::path deep_root;

struct Summary {
    std::uint64_t bytes = 0;
};
Summary wide_summary;
Summary deep_summary;

// Writes `bytes` bytes into a new file `name` of the open folder.
bool write_sized(int folder_fd, const std::string& name, std::size_t bytes) {
    const int fd = ::openat(folder_fd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const std::string content(bytes, 'x');
    const bool ok = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    ::close(fd);
    return ok;
}

int open_folder(const fs::path& path) { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

// File sizes of 0 to 4 KiB; returns their sum.
std::uint64_t make_wide_tree(const fs::path& root) {
    std::uint64_t total = 0;
    std::size_t n = 0;
    const auto add_file = [&](const fs::path& folder, const std::string& name) {
        const std::size_t bytes = n++ * 37 % 4097;
        const int fd = open_folder(folder);
        if (fd >= 0 && write_sized(fd, name, bytes)) total += bytes;
        if (fd >= 0) ::close(fd);
    };
    for (int t = 0; t < top_folders; ++t) {
        const fs::path top = root / ("top" + std::to_string(t));
        fs::create_directories(top);
        for (int f = 0; f < files_per_top; ++f) add_file(top, "file" + std::to_string(f) + ".bin");
        for (int s = 0; s < folders_per_top; ++s) {
            const fs::path leaf = top / ("sub" + std::to_string(s));
            fs::create_directory(leaf);
            for (int f = 0; f < files_per_leaf; ++f) add_file(leaf, "cache" + std::to_string(f) + ".dat");
        }
    }
    return total;
}

// Nested folders "d", each with a 100-byte file, made relative to the open
// parent (the chain is longer than any path). Returns the files' bytes.
std::uint64_t make_chain(const fs::path& root) {
    fs::create_directories(root);
    int fd = open_folder(root);
    std::uint64_t total = 0;
    for (int i = 0; i < chain_depth && fd >= 0; ++i) {
        if (write_sized(fd, "f.bin", 100)) total += 100;
        ::mkdirat(fd, "d", 0755);
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    if (fd >= 0) ::close(fd);
    return total;
}

// `du -sb ROOT` with its output thrown away; false when it did not succeed.
bool run_du(const fs::path& root) {
    return norvik::bench::succeeded(norvik::bench::start_process({"du", "-sb", root.string()}, -1, -1));
}

void compare_with_du(benchmark::State& state, const fs::path& root, const std::string& row, const char* goal,
                     Summary& summary) {
    using norvik::bench::elapsed_ms;
    std::vector<double> ratios;
    bool du_first = false;
    for (auto _ : state) {
        double ours = 0, theirs = 0;
        for (int turn = 0; turn < 2; ++turn) {
            const auto begin = std::chrono::steady_clock::now();
            if ((turn == 0) == du_first) {
                if (!run_du(root)) state.SkipWithError("du -sb did not succeed");
                theirs = elapsed_ms(begin);
            } else {
                summary.bytes = norvik::setup::dir_size(root);
                benchmark::DoNotOptimize(summary.bytes);
                ours = elapsed_ms(begin);
            }
        }
        du_first = !du_first;
        ratios.push_back(ours / theirs);
        state.SetIterationTime((ours + theirs) / 1000);
    }
    const auto spread = norvik::bench::spread_of(ratios);
    state.counters["ratio"] = spread.median;
    state.counters["bytes"] = static_cast<double>(summary.bytes);
    norvik::bench::report_row(row, "du -sb", spread, goal);
}

void BM_dir_size_vs_du_wide(benchmark::State& state) {
    compare_with_du(state, wide_root, "dir_size, 100,000 files in 2,000 folders", "<= 1.2", wide_summary);
}
void BM_dir_size_vs_du_deep(benchmark::State& state) {
    compare_with_du(state, deep_root, "dir_size, a chain 2,000 folders deep", "<= 1.5", deep_summary);
}
BENCHMARK(BM_dir_size_vs_du_wide)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(21);
BENCHMARK(BM_dir_size_vs_du_deep)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(21);

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/norvik-dir-size-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    const fs::path app = fs::path(pattern) / "machine/drives/C/Users/me/AppData/Local/FiveM/FiveM.app";
    wide_root = app / "data/server-cache";
    deep_root = app / "data/cache";
    std::printf("generating 100,000 files in 2,000 folders, and a chain 2,000 folders deep\n");
    const std::uint64_t wide_bytes = make_wide_tree(wide_root);
    const std::uint64_t deep_bytes = make_chain(deep_root);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("file bytes: wide %llu, dir_size %llu; deep %llu, dir_size %llu\n",
                static_cast<unsigned long long>(wide_bytes), static_cast<unsigned long long>(wide_summary.bytes),
                static_cast<unsigned long long>(deep_bytes), static_cast<unsigned long long>(deep_summary.bytes));

    // The chain is deeper than any path: removed through open folders.
    const bool removed = norvik::platform::remove_tree(pattern, false).has_value();
    const bool whole = wide_summary.bytes == wide_bytes && deep_summary.bytes == deep_bytes;
    return whole && removed ? 0 : 1;
}
