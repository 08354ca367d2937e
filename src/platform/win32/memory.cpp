// Memory status, the profiling privilege and the standby-list purge, and
// the timer resolution request.
#include "platform/win32/timer.hpp"

namespace norvik::platform {

namespace {

constexpr ULONG system_memory_list_information = 80;
constexpr int memory_purge_standby_list = 4;

using NtSetSystemInformationFn = LONG(WINAPI*)(ULONG, PVOID, ULONG);

}  // namespace

Result<MemoryStatus> memory_status() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!::GlobalMemoryStatusEx(&status)) return std::unexpected(win32::last_error());
    return MemoryStatus{status.ullTotalPhys, status.ullAvailPhys};
}

// AdjustTokenPrivileges succeeds without granting a privilege the token
// lacks: ERROR_NOT_ALL_ASSIGNED says so.
bool enable_profile_privilege() {
    HANDLE raw = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &raw)) return false;
    win32::Handle token(raw);
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (!::LookupPrivilegeValueW(nullptr, L"SeProfileSingleProcessPrivilege", &privileges.Privileges[0].Luid)) {
        return false;
    }
    if (!::AdjustTokenPrivileges(token.get(), FALSE, &privileges, 0, nullptr, nullptr)) return false;
    return ::GetLastError() == ERROR_SUCCESS;
}

void purge_standby_list() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) return;
    const auto set_information =
        reinterpret_cast<NtSetSystemInformationFn>(reinterpret_cast<void*>(::GetProcAddress(ntdll, "NtSetSystemInformation")));
    if (set_information == nullptr) return;
    int command = memory_purge_standby_list;
    set_information(system_memory_list_information, &command, sizeof command);
}

// The request is a hint to the system: its answer is not needed.
void timer_begin_period(std::uint32_t ms) { (void)win32::timer_period(win32::TimerCall::begin_period, ms); }

void timer_end_period(std::uint32_t ms) { (void)win32::timer_period(win32::TimerCall::end_period, ms); }

}  // namespace norvik::platform
