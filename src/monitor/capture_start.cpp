/*
 * Starts a frame-time capture under the monitor's lock. It refuses a second session, picks the
 * game process from the tasklist output, checks for PresentMon.exe in the resource folder, spawns
 * it with its output piped, and hands that stream and a new shared buffer to a reader starter
 * passed in by the caller. The session is stored only after each step succeeds, so a failed start
 * leaves no session recorded. start_reader_thread is the starter that runs read_frame_times on a
 * detached thread.
 */
#include "monitor/capture_start.hpp"

#include "common/fivem_detect.hpp"
#include "monitor/frame_time_reader.hpp"
#include "monitor/monitor_session.hpp"
#include "platform/platform.hpp"

#include <array>
#include <filesystem>
#include <system_error>
#include <thread>

namespace norvik::monitor {
namespace {

std::filesystem::path presentmon_path(const std::filesystem::path& resource_dir) {
    return resource_dir / "binaries" / "PresentMon.exe";
}

bool is_file(const std::filesystem::path& path) { return platform::target_kind(path) == platform::PathKind::file; }

}  // namespace

std::expected<void, std::string> start_reader_thread(platform::OutputStream output,
                                                     std::shared_ptr<FrameTimeBuffer> buffer) {
    try {
        // The thread holds its own reference to the buffer, so the buffer lives while either the
        // thread or the session holds it.
        std::thread(read_frame_times, std::move(output), std::move(buffer)).detach();
    } catch (const std::system_error& error) {
        return std::unexpected(platform::os_error(error.code()).text);
    }
    return {};
}

namespace {

// The checks and the start, with the monitor's lock held.
CommandResult start_locked(std::optional<MonitorSession>& session, const ResourceDirLookup& resource_dir,
                           ReaderStarter start_reader) {
    // Checked first, so a second start spawns no process.
    if (session) return command_failed("Monitor already running");

    const std::optional<std::string> proc = pick_game_process(parse_tasklist(tasklist_fivem()));
    if (!proc) return command_failed("FiveM is not running \u2014 start the game first");

    // The resource folder is looked up only once the game process is found.
    const auto dir = resource_dir();
    if (!dir) return command_failed(dir.error());
    const std::filesystem::path program = presentmon_path(*dir);
    if (!is_file(program)) return command_failed("PresentMon.exe missing from install");

    const std::array<std::string, 5> args = {"-process_name", *proc, "-output_stdout",
                                             "-stop_existing_session", "-terminate_on_proc_exit"};
    auto spawned = platform::spawn_with_output(program, args);
    if (!spawned) return command_failed("PresentMon start failed: " + spawned.error().text);

    auto buffer = std::make_shared<FrameTimeBuffer>();
    const auto started = start_reader(std::move(spawned->output), buffer);
    if (!started) {
        // The spawned PresentMon is terminated with exit code 1, so none keeps running without a
        // reader, and no session is stored.
        spawned->process.terminate(1);
        return command_failed("PresentMon reader failed to start: " + started.error());
    }
    session = MonitorSession{std::move(spawned->process), *proc, std::move(buffer)};
    // The answer is the game process name as a JSON string.
    return Json(*proc);
}

}  // namespace

CommandResult start_capture(const ResourceDirLookup& resource_dir, ReaderStarter start_reader) {
    // The whole start runs while the lock is held, so two concurrent starts cannot both spawn
    // PresentMon.
    return monitor_state().with([&](std::optional<MonitorSession>& session) {
        return start_locked(session, resource_dir, start_reader);
    });
}

}  // namespace norvik::monitor
