/*
 * Answers three questions about processes on the host, with the platform chosen at compile time:
 * the id of the current process, whether a pid runs a program whose file name matches one of two
 * names (letter case ignored), and asking a process to end. On Windows each call opens and closes
 * its own process handle. Elsewhere the pid's /proc cmdline is read, and the process is sent
 * SIGTERM.
 */
#include "host_process.hpp"

#include "base/ascii_case.hpp"

#include "platform/sim/registry_store.hpp"

#include <filesystem>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>

#include <fstream>
#endif

namespace norvik::winsim {

namespace {

// Only the last path component is compared, so a full image path and a bare argv[0] both match on
// the file name alone.
bool is_presentmon_name(const std::filesystem::path& program) {
    const std::string name = program.filename().string();
    return equals_ignoring_ascii_case(name, "PresentMon.exe") || equals_ignoring_ascii_case(name, "PresentMon");
}

}  // namespace

#ifdef _WIN32

std::int64_t current_process_id() { return static_cast<std::int64_t>(GetCurrentProcessId()); }

bool is_presentmon_process(std::int64_t pid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) return false;
    wchar_t image[MAX_PATH * 4];
    DWORD size = sizeof image / sizeof image[0];
    const bool named = QueryFullProcessImageNameW(process, 0, image, &size) != 0;
    DWORD code = 0;
    // A process that has exited can still be opened, so the exit code must also read STILL_ACTIVE
    // for the process to count.
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return named && running && is_presentmon_name(std::filesystem::path(std::wstring(image, size)));
}

void stop_process(std::int64_t pid) {
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) return;
    TerminateProcess(process, 1);
    CloseHandle(process);
}

#else

std::int64_t current_process_id() { return ::getpid(); }

bool is_presentmon_process(std::int64_t pid) {
    std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string argv0;
    // /proc/PID/cmdline holds the arguments separated by NUL bytes, so reading up to the first NUL
    // gives argv[0]. A pid with no such file reads nothing and gives false.
    if (!std::getline(cmdline, argv0, '\0')) return false;
    return is_presentmon_name(std::filesystem::path(argv0));
}

void stop_process(std::int64_t pid) { ::kill(static_cast<pid_t>(pid), SIGTERM); }

#endif

}  // namespace norvik::winsim
