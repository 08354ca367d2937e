#include "platform/platform.hpp"

#include <string>

namespace norvik::platform {

OsError tool_timeout_error(std::string_view program, std::chrono::milliseconds limit) {
    const auto millis = limit.count();
    const std::string span = millis % 1000 == 0 ? std::to_string(millis / 1000) + " s" : std::to_string(millis) + " ms";
    return OsError{win_error::timeout, std::string(program) + " did not finish within " + span + " and was ended"};
}

}  // namespace norvik::platform
