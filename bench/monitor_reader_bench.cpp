// The frame-time reader's throughput on a recorded PresentMon CSV: through a
// pipe from a child process (as the capture reads PresentMon) and from memory
// (the parsing alone). The CSV is the file NORVIK_READER_CSV names;
// bench/monitor_reader_vs_wc.sh records one and compares with `wc -l`.
#include "monitor/frame_time_reader.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

using norvik::monitor::FrameTimeBuffer;

const char* csv_path() { return std::getenv("NORVIK_READER_CSV"); }

std::string read_csv() {
    std::ifstream in(csv_path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void BM_ReaderThroughPipe(benchmark::State& state) {
    const std::string path = csv_path();
    const std::size_t bytes = read_csv().size();
    const std::vector<std::string> args = {path};
    for (auto _ : state) {
        auto child = norvik::platform::spawn_with_output("/bin/cat", args);
        if (!child) {
            state.SkipWithError(child.error().text.c_str());
            return;
        }
        auto buffer = std::make_shared<FrameTimeBuffer>();
        norvik::monitor::read_frame_times(std::move(child->output), buffer);
        benchmark::DoNotOptimize(buffer->size());
        while (!child->process.has_exited()) {
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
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
    benchmark::RegisterBenchmark("BM_ReaderThroughPipe", BM_ReaderThroughPipe)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ReaderInMemory", BM_ReaderInMemory)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
