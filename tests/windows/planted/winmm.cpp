// A winmm.dll planted beside a copy of the test program: once loaded it
// leaves "<its own path>.ran" behind, and its timer calls answer 1234, which
// the system's never do.
#define WIN32_LEAN_AND_MEAN  // leaves out winmm's own declarations
#include <windows.h>

extern "C" __declspec(dllexport) UINT WINAPI timeBeginPeriod(UINT) { return 1234; }
extern "C" __declspec(dllexport) UINT WINAPI timeEndPeriod(UINT) { return 1234; }

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    wchar_t marker[MAX_PATH + 8];
    const DWORD length = ::GetModuleFileNameW(self, marker, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return TRUE;
    ::lstrcpyW(marker + length, L".ran");
    const HANDLE file = ::CreateFileW(marker, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
    return TRUE;
}
