#pragma once
// winmm's timer-resolution calls. winmm.dll is no KnownDLL: imported
// statically, Windows would load a winmm.dll planted beside the program, so
// it is loaded from the system folder only, at its first use.

#include "platform/win32/win32.hpp"

#include <cstdint>

namespace norvik::platform::win32 {

enum class TimerCall { begin_period, end_period };

// timeBeginPeriod / timeEndPeriod of the system folder's winmm.dll
// (LoadLibraryExW with LOAD_LIBRARY_SEARCH_SYSTEM32): the call's MMRESULT
// (0 when taken), or why winmm.dll or the call could not be had.
[[nodiscard]] Result<std::uint32_t> timer_period(TimerCall call, std::uint32_t ms);

}  // namespace norvik::platform::win32
