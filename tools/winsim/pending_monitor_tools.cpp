// Tools and seeds of this area that are not built yet; until then they refuse plainly.
#include "tools.hpp"

#include <cstdio>

namespace norvik::winsim {

int presentmon_main(const sim::Machine&, const Args&) {
    std::fputs("presentmon: not available yet on the simulated machine\n", stderr);
    return 1;
}

void seed_presentmon(const sim::Machine&, const InitOptions&) {}

}  // namespace norvik::winsim
