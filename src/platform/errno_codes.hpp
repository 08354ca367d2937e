#pragma once
// Host errno values as the Windows error codes of the same failure, so both
// backends report Windows codes.

#include <cstdint>

namespace norvik::platform {

// The Windows code for a C library errno value (31, a general failure, for
// one without a counterpart).
std::uint32_t windows_code_of_errno(int error);

}  // namespace norvik::platform
