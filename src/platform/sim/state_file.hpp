#pragma once
// The simulated machine's own state files are replaced the way the program's
// files are (platform::replace_file), but are not the program's writes: the
// write fault does not count them (it keeps its count in the machine's
// state). Defined by the sim backend on Linux and by winsim on Windows.

#include "platform/platform.hpp"

#include <filesystem>
#include <string_view>

namespace norvik::platform::sim_detail {

[[nodiscard]] Result<void> replace_state_file(const std::filesystem::path& target, std::string_view bytes);

}  // namespace norvik::platform::sim_detail
