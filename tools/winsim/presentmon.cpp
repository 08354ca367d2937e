// PresentMon of the simulated machine: with -process_name IMAGE -output_stdout
// it writes one CSV row per frame of the simulated process IMAGE (the first
// one listed in processes.json) at the frame rate the machine gives it. The
// header comes with the first frame; every line ends in CRLF and is flushed.
// The process list is read once before the session is recorded (a process
// running then is captured even if it ends at once), then every 200 ms; with
// -terminate_on_proc_exit the tool ends when the captured process is gone,
// otherwise it waits for the next one. presentmon_session.json names the
// running PresentMon (a host pid); -stop_existing_session ends that one
// first, without it a second PresentMon refuses to start.
#include "host_process.hpp"
#include "base/ascii_case.hpp"
#include "presentmon_csv.hpp"
#include "presentmon_options.hpp"
#include "processes.hpp"
#include "tools.hpp"

#include "platform/sim/registry_store.hpp"

#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

namespace norvik::winsim {

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

constexpr auto poll_interval = std::chrono::milliseconds(200);
constexpr const char* session_file = "presentmon_session.json";

// Records this process as the machine's PresentMon session. An existing
// session is stopped when `stop_existing` is set; otherwise it is kept and
// false is returned.
platform::Result<bool> take_session(const sim::Machine& machine, bool stop_existing) {
    const std::int64_t self = current_process_id();
    return machine.update(session_file, [&](json& session) {
        if (session.is_object() && session.contains("pid") && session["pid"].is_number_integer()) {
            const std::int64_t other = session["pid"].get<std::int64_t>();
            if (other != self && other > 0 && is_presentmon_process(other)) {
                if (!stop_existing) return false;
                stop_process(other);
            }
        }
        session = {{"pid", self}};
        return true;
    });
}

// At the end of a capture; a session left behind is stopped by the next one.
void release_session(const sim::Machine& machine) {
    const std::int64_t self = current_process_id();
    (void)machine.update(session_file, [&](json& session) {
        if (session.is_object() && session.value("pid", json()) == self) session = json::object();
    });
}

bool machine_exists(const sim::Machine& machine) {
    std::error_code ec;
    return std::filesystem::is_regular_file(machine.root() / "machine.json", ec);
}

std::optional<SimProcess> find_process(const std::vector<SimProcess>& processes,
                                       const std::optional<SimProcess>& captured, const std::string& image) {
    for (const SimProcess& process : processes) {
        const bool match = captured ? process.pid == captured->pid
                                    : equals_ignoring_ascii_case(process.image, image);
        if (match) return process;
    }
    return std::nullopt;
}

bool write_line(const std::string& line) {
    const std::string text = line + "\r\n";
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
}

// One capture of one process: its frames, paced on the wall clock.
class Capture {
public:
    Capture(CsvFormat format, const SimProcess& process)
        : format_(format), process_(process), model_(process.pid), start_(Clock::now()) {}

    const SimProcess& process() const { return process_; }
    void set_fps(double fps) { process_.fps = fps; }

    // Writes the frames that fall before `until`; false when stdout failed.
    bool run_until(Clock::time_point until, bool& header_written) {
        if (process_.fps <= 0) {
            std::this_thread::sleep_until(until);
            return true;
        }
        while (true) {
            if (!pending_) pending_ = model_.next(process_.fps);
            const auto due = start_ + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double, std::milli>(pending_->time_ms));
            if (due > until) {
                std::this_thread::sleep_until(until);
                return true;
            }
            std::this_thread::sleep_until(due);
            if (!header_written && !write_line(csv_header(format_))) return false;
            header_written = true;
            if (!write_line(csv_row(format_, process_.image, process_.pid, *pending_))) return false;
            pending_.reset();
        }
    }

private:
    CsvFormat format_;
    SimProcess process_;
    FrameModel model_;
    Clock::time_point start_;
    std::optional<Frame> pending_;
};

int capture_loop(const sim::Machine& machine, const PresentMonOptions& options, CsvFormat format,
                 const std::optional<SimProcess>& running_at_start) {
    std::optional<Capture> capture;
    if (running_at_start) capture.emplace(format, *running_at_start);
    bool header_written = false;
    while (true) {
        if (!machine_exists(machine)) return 1;
        const std::optional<SimProcess> found = find_process(
            load_processes(machine), capture ? std::optional(capture->process()) : std::nullopt,
            options.process_name);
        if (capture && !found) {
            if (options.terminate_on_proc_exit) return 0;
            capture.reset();
        } else if (capture) {
            capture->set_fps(found->fps);
        } else if (found) {
            capture.emplace(format, *found);
        }
        const auto until = Clock::now() + poll_interval;
        if (!capture) {
            std::this_thread::sleep_until(until);
            continue;
        }
        if (!capture->run_until(until, header_written)) return 1;
    }
}

}  // namespace

int presentmon_main(const sim::Machine& machine, const Args& args) {
    const auto options = parse_presentmon_options(args);
    if (!options) {
        std::fprintf(stderr, "%s\n", options.error().c_str());
        return 1;
    }
    const std::optional<SimProcess> running_at_start =
        find_process(load_processes(machine), std::nullopt, options->process_name);
    const auto taken = take_session(machine, options->stop_existing_session);
    if (!taken) return state_write_failed("PresentMon", session_file, taken.error());
    if (!*taken) {
        std::fputs("error: a trace session named \"PresentMon\" is already running. Use "
                   "-stop_existing_session to stop it.\n",
                   stderr);
        return 1;
    }
    const int exit_code = capture_loop(machine, *options, csv_format_of(machine.settings()), running_at_start);
    if (machine_exists(machine)) release_session(machine);
    return exit_code;
}

}  // namespace norvik::winsim
