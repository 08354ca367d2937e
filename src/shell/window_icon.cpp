/*
 * Returns the compiled-in window icon from one static constexpr array, so every caller shares the
 * same bytes.
 */
#include "shell/window_icon.hpp"

namespace norvik::shell {

const std::array<std::uint8_t, 16 * 16 * 4>& window_icon_rgba() {
    static constexpr std::array<std::uint8_t, 16 * 16 * 4> pixels = {
#include "shell/icons/window_icon.inc"
    };
    return pixels;
}

}  // namespace norvik::shell
