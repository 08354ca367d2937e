// File-system facts: links are symbolic links here; drive letters map to
// drives/<LETTER> in the machine folder.
#include "platform/platform.hpp"
#include "platform/sim/machine.hpp"

namespace norvik::platform {

bool is_link(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_symlink(path, ec);
}

// Without a machine, a drive has no root: the path never exists.
std::filesystem::path drive_root(char letter) {
    auto machine = sim::Machine::from_env();
    if (!machine) return std::filesystem::path("/proc/self/no-machine/no-drive");
    return machine->drive(letter);
}

}  // namespace norvik::platform
