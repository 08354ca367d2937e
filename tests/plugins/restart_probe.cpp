// A program that restarts itself through the process plugin, for the tests.
//   restart_probe LOG [ARGS...]
// Each run appends "run <N> <executable> <args...>" to LOG. The first run
// replaces its own file with LOG.next when that exists (as an installed
// update does), asks for a restart, ends its "event loop" and restarts.

#include "shell/plugins/process_plugin.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const auto command_line = norvik::plugins::capture_command_line(argc, argv);
    const std::filesystem::path log = argv[1];

    int runs = 0;
    {
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);) ++runs;
    }
    {
        std::ofstream out(log, std::ios::app);
        out << "run " << runs + 1 << " probe";
        for (int i = 2; i < argc; ++i) out << " " << argv[i];
        out << "\n";
    }
    if (runs > 0) return 0;

    const auto next = log.string() + ".next";
    std::error_code ec;
    if (std::filesystem::exists(next, ec)) std::filesystem::rename(next, command_line.executable, ec);
    if (ec) return 3;

    bool loop_ended = false;
    norvik::plugins::ProcessPlugin plugin(command_line, [&] { loop_ended = true; });
    if (!plugin.restart() || !loop_ended) return 4;
    const auto finished = plugin.finish(0);
    std::cerr << "restart failed: " << (finished ? "finish returned" : finished.error()) << "\n";
    return 5;
}
