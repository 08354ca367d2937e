#include "main/startup_recovery.hpp"

#include "boost/boost_commands.hpp"
#include "common/data_dir.hpp"
#include "platform/platform.hpp"
#include "setup/ramdisk_commands.hpp"

namespace norvik {

std::vector<std::string> recover_at_startup() {
    const platform::ToolRunScope tool_runs;  // one time limit per tool for the whole hook
    const auto data_dir = app_data_dir();
    std::vector<std::string> warnings = boost::recover_journal(data_dir);
    setup::recover_ram_disk();
    return warnings;
}

}  // namespace norvik
