// Tools and seeds of this area that are not built yet; until then they refuse plainly.
#include "tools.hpp"

#include <cstdio>

namespace norvik::winsim {

int powercfg_main(const sim::Machine&, const Args&) {
    std::fputs("powercfg: not available yet on the simulated machine\n", stderr);
    return 1;
}

int sc_main(const sim::Machine&, const Args&) {
    std::fputs("sc: not available yet on the simulated machine\n", stderr);
    return 1;
}

void seed_power(const sim::Machine&, const InitOptions&) {}
void seed_services(const sim::Machine&, const InitOptions&) {}

}  // namespace norvik::winsim
