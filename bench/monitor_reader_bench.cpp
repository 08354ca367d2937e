// The frame-time reader on a recorded PresentMon CSV against `cat FILE | wc -l`,
// both reading the file through a pipe from cat (as the capture reads
// PresentMon) and both waiting for cat to end, side by side in one run: each pair runs both in alternating
// order; the row is the spread of the per-pair ratios. The in-memory run
// times the parsing alone. The CSV is the file NORVIK_READER_CSV names;
// bench/monitor_reader_vs_wc.sh records one.
#include "monitor/frame_time_reader.hpp"
#include "pair_ratio.hpp"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iostream>
#include <sstream>

namespace {

using norvik::monitor::FrameTimeBuffer;

constexpr int pairs = 15;

const char* csv_path() { return std::getenv("NORVIK_READER_CSV"); }

std::string read_csv() {
    std::ifstream in(csv_path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// cat FILE | read_frame_times, waiting for cat the way the wc side does;
// false when cat could not be started or failed.
bool reader_through_pipe(const std::string& path) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    const pid_t cat = norvik::bench::start_process({"cat", path}, -1, ends[1]);
    ::close(ends[1]);
    auto buffer = std::make_shared<FrameTimeBuffer>();
    norvik::monitor::read_frame_times(norvik::platform::OutputStream(norvik::platform::OwnedHandle(ends[0])), buffer);
    benchmark::DoNotOptimize(buffer->size());
    return norvik::bench::succeeded(cat);
}

// cat FILE | wc -l, with wc's output thrown away.
bool wc_through_pipe(const std::string& path) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    const pid_t cat = norvik::bench::start_process({"cat", path}, -1, ends[1]);
    const pid_t wc = norvik::bench::start_process({"wc", "-l"}, ends[0], -1);
    ::close(ends[0]);
    ::close(ends[1]);
    const bool cat_ok = norvik::bench::succeeded(cat);
    return norvik::bench::succeeded(wc) && cat_ok;
}

void BM_ReaderAgainstWc(benchmark::State& state) {
    const std::string path = csv_path();
    std::vector<double> ratios;
    bool wc_first = false;
    for (auto _ : state) {
        double ours = 0, theirs = 0;
        bool ok = true;
        for (int turn = 0; turn < 2; ++turn) {
            const auto start = std::chrono::steady_clock::now();
            if ((turn == 0) == wc_first) {
                ok = wc_through_pipe(path) && ok;
                theirs = norvik::bench::elapsed_ms(start);
            } else {
                ok = reader_through_pipe(path) && ok;
                ours = norvik::bench::elapsed_ms(start);
            }
        }
        if (!ok) {
            state.SkipWithError("cat, wc or the reader did not run");
            return;
        }
        wc_first = !wc_first;
        ratios.push_back(ours / theirs);
        state.SetIterationTime((ours + theirs) / 1000);
    }
    const auto spread = norvik::bench::spread_of(ratios);
    state.counters["ratio"] = spread.median;
    norvik::bench::report_row("frame-time reader, cat FILE | reader", "cat FILE | wc -l", spread, "-");
}

void BM_ReaderInMemory(benchmark::State& state) {
    const std::string csv = read_csv();
    for (auto _ : state) {
        FrameTimeBuffer buffer;
        norvik::monitor::FrameTimeReader reader(buffer);
        for (std::size_t at = 0; at < csv.size(); at += norvik::monitor::READ_CHUNK_BYTES) {
            reader.feed(std::string_view(csv).substr(at, norvik::monitor::READ_CHUNK_BYTES));
        }
        reader.finish();
        benchmark::DoNotOptimize(buffer.size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * csv.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (csv_path() == nullptr) {
        std::cerr << "monitor_reader_bench: set NORVIK_READER_CSV to a PresentMon CSV "
                     "(bench/monitor_reader_vs_wc.sh records one)\n";
        return 2;
    }
    benchmark::RegisterBenchmark("BM_ReaderAgainstWc", BM_ReaderAgainstWc)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(pairs);
    benchmark::RegisterBenchmark("BM_ReaderInMemory", BM_ReaderInMemory)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
