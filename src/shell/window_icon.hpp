#pragma once
// The window's icon, compiled in.

#include <array>
#include <cstdint>

namespace norvik::shell {

// The 16 x 16 window icon, RGBA, row by row.
const std::array<std::uint8_t, 16 * 16 * 4>& window_icon_rgba();

}  // namespace norvik::shell
