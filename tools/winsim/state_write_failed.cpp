/*
 * Reports a state file that could not be written as "tool: cannot write file: reason" on standard
 * error and returns exit code 1.
 */
#include "tools.hpp"

#include <cstdio>
#include <string>

namespace norvik::winsim {

int state_write_failed(std::string_view tool, std::string_view file, const platform::OsError& error) {
    std::fprintf(stderr, "%s: cannot write %s: %s\n", std::string(tool).c_str(), std::string(file).c_str(),
                 error.text.c_str());
    return 1;
}

}  // namespace norvik::winsim
