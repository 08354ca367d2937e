/*
 * Recovers the boost journal in the app data folder first, then the RAM disk.
 */
#include "main/setup_hook.hpp"

#include "boost/boost_commands.hpp"
#include "main/data_dir.hpp"
#include "setup/setup_commands.hpp"

namespace norvik {

void setup_app() {
    const auto data_dir = app_data_dir();
    boost::recover_journal(data_dir);
    setup::recover_ram_disk();
}

}  // namespace norvik
