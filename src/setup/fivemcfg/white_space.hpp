#pragma once
// Unicode White_Space trimming on UTF-8 text, byte-exact for everything else.

#include <string_view>

namespace norvik::fivemcfg {

std::string_view trim_start_space(std::string_view text);
std::string_view trim_end_space(std::string_view text);

}  // namespace norvik::fivemcfg
