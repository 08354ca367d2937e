// Tools and seeds of this area that are not built yet; until then they refuse plainly.
#include "tools.hpp"

#include <cstdio>

namespace norvik::winsim {

int cmd_main(const sim::Machine&, const Args&) {
    std::fputs("cmd: not available yet on the simulated machine\n", stderr);
    return 1;
}

int imdisk_main(const sim::Machine&, const Args&) {
    std::fputs("imdisk: not available yet on the simulated machine\n", stderr);
    return 1;
}

void seed_setup_fixtures(const sim::Machine&, const InitOptions&) {}

}  // namespace norvik::winsim
