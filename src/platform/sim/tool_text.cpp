// The simulated machine's tools print UTF-8.
#include "platform/platform.hpp"

#include "base/utf.hpp"

namespace norvik::platform {

std::string tool_output_text(std::string_view bytes) { return utf8_lossy(bytes); }

}  // namespace norvik::platform
