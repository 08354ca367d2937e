#pragma once
// The text of a failed open of a key under HKEY_LOCAL_MACHINE.

#include "boost/boost_constants.hpp"
#include "platform/platform.hpp"

#include <string>

namespace norvik::boost {

// Access denied means the user is no administrator; any other failure keeps
// the system's own text.
inline std::string open_failure_text(const platform::OsError& error) {
    if (error.code == platform::win_error::access_denied) return std::string(ADMIN_REQUIRED);
    return error.text;
}

}  // namespace norvik::boost
