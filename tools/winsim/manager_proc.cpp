// `winsim proc start|stop|list`: the simulated processes of processes.json.
#include "manager.hpp"
#include "base/ascii_case.hpp"
#include "processes.hpp"

#include "platform/sim/registry_store.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

namespace norvik::winsim {

namespace {

using nlohmann::json;

// Accepts only a whole string that std::from_chars reads as a finite, non-negative double; an
// empty string, "1.5x", "inf", "nan" or "-2" each give nullopt.
std::optional<double> parse_fps(const std::string& text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value < 0) {
        return std::nullopt;
    }
    return value;
}

// Reads a whole unsigned decimal; a sign, trailing characters or a value beyond 64 bits give
// nullopt, because from_chars reports them as an error or stops before the end.
std::optional<std::uint64_t> parse_count(const std::string& text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// processes.json with its members in shape, whatever the file held.
void normalize(json& state) {
    if (!state.is_object()) state = empty_processes();
    // operator[] on an object adds a missing member as null, which the type check then replaces; a
    // next_pid that is negative, fractional or absent restarts at first_pid.
    if (!state["processes"].is_array()) state["processes"] = json::array();
    if (!state["next_pid"].is_number_unsigned()) state["next_pid"] = first_pid;
}

// Takes IMAGE and then option pairs, e.g. "game.exe --fps 60 --memory-kb 2048"; an option without
// its value or an unknown option ends in usage(), and a repeated option keeps its last value.
int start(const sim::Machine& machine, const Args& args) {
    if (args.empty() || args[0].empty()) return usage();
    SimProcess process{args[0]};
    for (std::size_t i = 1; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) return usage();
        if (args[i] == "--fps") {
            const auto fps = parse_fps(args[i + 1]);
            if (!fps) return usage();
            process.fps = *fps;
        } else if (args[i] == "--memory-kb") {
            const auto kb = parse_count(args[i + 1]);
            if (!kb) return usage();
            process.memory_kb = *kb;
        } else {
            return usage();
        }
    }
    // The pid is taken and the entry appended inside one update, so the counter and the list
    // change together; the lambda's return value becomes the result, or its error is reported.
    const auto pid = machine.update(processes_file, [&](json& state) {
        normalize(state);
        const std::uint64_t next = state["next_pid"].get<std::uint64_t>();
        // Each start advances the counter by 4: with next_pid 1000 the new process gets 1000 and
        // the file keeps 1004.
        state["next_pid"] = next + 4;
        state["processes"].push_back(
            {{"image", process.image}, {"pid", next}, {"fps", process.fps}, {"memory_kb", process.memory_kb}});
        return next;
    });
    if (!pid) return state_write_failed("winsim", processes_file, pid.error());
    std::printf("%llu\n", static_cast<unsigned long long>(*pid));
    return 0;
}

// Image names compare without regard to letter case, as on Windows.
int stop(const sim::Machine& machine, const Args& args) {
    if (args.size() != 1) return usage();
    const std::string& image = args[0];
    const auto stopped = machine.update(processes_file, [&](json& state) {
        normalize(state);
        json kept = json::array();
        std::size_t removed = 0;
        for (const json& entry : state["processes"]) {
            // Entries that are not objects or lack a string image never match and are kept as they
            // were.
            const bool match = entry.is_object() && entry.contains("image") && entry["image"].is_string() &&
                               equals_ignoring_ascii_case(entry["image"].get<std::string>(), image);
            if (match) {
                ++removed;
            } else {
                kept.push_back(entry);
            }
        }
        state["processes"] = std::move(kept);
        return removed;
    });
    if (!stopped) return state_write_failed("winsim", processes_file, stopped.error());
    // Every matching entry is removed, so a count of 0 is the only failure besides the write
    // itself.
    if (*stopped == 0) return fail("no process " + image + " is running");
    return 0;
}

int list(const sim::Machine& machine, const Args& args) {
    if (!args.empty()) return usage();
    // load_processes reads the file without an update; one line per process, with fps printed by
    // %g, so 60.0 shows as 60.
    for (const SimProcess& process : load_processes(machine)) {
        std::printf("%llu %s fps=%g memory_kb=%llu\n", static_cast<unsigned long long>(process.pid),
                    process.image.c_str(), process.fps, static_cast<unsigned long long>(process.memory_kb));
    }
    return 0;
}

}  // namespace

int proc_command(const sim::Machine& machine, const Args& args) {
    if (args.empty()) return usage();
    // rest drops the subcommand word, so each handler sees only its own arguments.
    const Args rest(args.begin() + 1, args.end());
    if (args[0] == "start") return start(machine, rest);
    if (args[0] == "stop") return stop(machine, rest);
    if (args[0] == "list") return list(machine, rest);
    return usage();
}

}  // namespace norvik::winsim
