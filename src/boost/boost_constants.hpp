/*
 * Fixed names used by the boost steps and the revert. The GUIDs go to powercfg as they are. The
 * registry names build the CpuPriorityClass path under each executable's key. The strings are the
 * messages shown to the user.
 */
#pragma once
// Fixed names of the session boost: power schemes and settings, services,
// the registry place of the CPU priority values.

#include <array>
#include <string_view>

namespace norvik::boost {

// Passed to powercfg as it stands; the code never builds or checks it.
inline constexpr std::string_view HIGH_PERF_SCHEME_GUID = "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c";
inline constexpr std::string_view PROCESSOR_SUBGROUP_GUID = "54533251-82be-4824-96c1-47b60b740d00";
inline constexpr std::string_view MIN_CORES_SETTING_GUID = "0cc5b647-c1df-4637-891a-dec35c318583";
inline constexpr std::string_view SCHEME_CURRENT = "SCHEME_CURRENT";

// Two service names; apply_service_step takes one name at a time.
inline constexpr std::array<std::string_view, 2> BOOST_SERVICES{"wuauserv", "BITS"};

// Below HKEY_LOCAL_MACHINE.
inline constexpr std::string_view IFEO_ROOT =
    "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options";
inline constexpr std::string_view PERF_OPTIONS_KEY = "PerfOptions";
inline constexpr std::string_view CPU_PRIORITY_VALUE = "CpuPriorityClass";
// The CpuPriorityClass number the boost writes, stored through dword_value as the bytes {3,0,0,0}.
inline constexpr unsigned HIGH_PRIORITY_CLASS = 3;

// Message for commands that need elevation.
inline constexpr std::string_view ADMIN_REQUIRED = "administrator rights required";

// Tells the user to run boost_off, whose revert copies the damaged journal before undoing what it
// can still read.
inline constexpr std::string_view DAMAGED_JOURNAL =
    "The boost's restore journal is damaged: turn the boost off first, which keeps a copy of it and "
    "restores what it can";

}  // namespace norvik::boost
