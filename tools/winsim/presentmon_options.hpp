#pragma once
// The command line of the simulated PresentMon. Flags begin with "-", "/" or
// "--" and compare without letter case.

#include "tools.hpp"

#include <expected>
#include <string>

namespace norvik::winsim {

struct PresentMonOptions {
    std::string process_name;
    bool output_stdout = false;
    bool stop_existing_session = false;
    bool terminate_on_proc_exit = false;
};

// The options, or the error text to print.
std::expected<PresentMonOptions, std::string> parse_presentmon_options(const Args& args);

}  // namespace norvik::winsim
