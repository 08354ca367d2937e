#include "main/startup_recovery.hpp"

#include "boost/boost_commands.hpp"
#include "common/data_dir.hpp"
#include "setup/ramdisk_commands.hpp"

namespace norvik {

void recover_at_startup() {
    const auto data_dir = app_data_dir();
    boost::recover_journal(data_dir);
    setup::recover_ram_disk();
}

}  // namespace norvik
