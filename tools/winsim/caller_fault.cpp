/*
 * Lets machine.json crash the caller of a chosen tool run on Windows: count_tool_run bumps the
 * "tool_runs" counter and matches it against the fault settings, and kill_caller ends the parent
 * process. On other systems both do nothing.
 */
#include "caller_fault.hpp"

#ifdef _WIN32
#include <windows.h>
#include <tlhelp32.h>
#endif

namespace norvik::winsim {

#ifdef _WIN32

CallerFault count_tool_run(const sim::Machine& machine) {
    // Every run bumps the counter, whether or not a fault is set, so N counts all runs.
    const std::uint64_t run = machine.bump_counter("tool_runs");
    const nlohmann::json settings = machine.settings();
    const auto faults = settings.find("faults");
    if (faults == settings.end() || !faults->is_object()) return CallerFault::none;
    const auto at = faults->find("kill_at_tool_run");
    if (at == faults->end() || !at->is_number_unsigned() || at->get<std::uint64_t>() != run) return CallerFault::none;
    const auto when = faults->find("kill_when");
    // A missing or non-string kill_when, or any text but "after", means before.
    const bool after = when != faults->end() && when->is_string() && when->get<std::string>() == "after";
    return after ? CallerFault::after : CallerFault::before;
}

void kill_caller() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    DWORD parent = 0;
    const DWORD self = GetCurrentProcessId();
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == self) parent = entry.th32ParentProcessID;
    }
    CloseHandle(snapshot);
    // Parent stays 0 when this process is not found in the snapshot, and then nothing is killed.
    if (parent == 0) return;
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, parent);
    if (process == nullptr) return;
    TerminateProcess(process, 137);
    // Waits up to 10 seconds, so the caller is gone before this tool goes on.
    WaitForSingleObject(process, 10000);
    CloseHandle(process);
}

#else

CallerFault count_tool_run(const sim::Machine&) { return CallerFault::none; }
void kill_caller() {}

#endif

}  // namespace norvik::winsim
