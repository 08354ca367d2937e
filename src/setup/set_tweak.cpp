// set_tweak: switches one persistent Windows tweak, by its row of the table.
#include "setup/set_tweak.hpp"

#include "setup/windows_tweaks.hpp"

#include <algorithm>

namespace norvik::setup {

CommandResult set_tweak(const std::string& id, bool on) {
    const auto& rows = windows_tweaks();
    const auto row = std::ranges::find(rows, id, &WindowsTweak::id);
    if (row == rows.end() || row->write == nullptr) return command_failed("Unknown tweak");
    return row->write(on);
}

}  // namespace norvik::setup
