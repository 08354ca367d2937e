// The timer-resolution request through winmm.dll loaded from the system
// folder; the module stays loaded for the process's life.
#include "platform/win32/timer.hpp"

namespace norvik::platform::win32 {

namespace {

using PeriodCall = UINT(WINAPI*)(UINT);

// Both entry points, or the error that kept either from being had; failure matters only when an
// entry is null.
struct Winmm {
    PeriodCall begin = nullptr;
    PeriodCall end = nullptr;
    OsError failure;
};

// GetProcAddress's FARPROC goes through void* to reach the period call's type.
PeriodCall period_call(HMODULE module, const char* name) {
    return reinterpret_cast<PeriodCall>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

Winmm load_winmm() {
    Winmm winmm;
    const HMODULE module = ::LoadLibraryExW(L"winmm.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) {
        winmm.failure = last_error();
        return winmm;
    }
    winmm.begin = period_call(module, "timeBeginPeriod");
    winmm.end = period_call(module, "timeEndPeriod");
    if (winmm.begin == nullptr || winmm.end == nullptr) winmm.failure = last_error();
    return winmm;
}

// Loaded once, on the first call from any thread; a failure is kept and never retried.
const Winmm& winmm() {
    static const Winmm loaded = load_winmm();
    return loaded;
}

}  // namespace

// Returns the call's result unchanged, or, when the chosen entry point is null, the error
// remembered from loading.
Result<std::uint32_t> timer_period(TimerCall call, std::uint32_t ms) {
    const Winmm& calls = winmm();
    const PeriodCall period = call == TimerCall::begin_period ? calls.begin : calls.end;
    if (period == nullptr) return std::unexpected(calls.failure);
    return period(ms);
}

}  // namespace norvik::platform::win32
