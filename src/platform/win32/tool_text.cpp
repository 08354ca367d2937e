// Console tools print in the OEM code page, not UTF-8.
#include "platform/win32/win32.hpp"

namespace norvik::platform {

std::string tool_output_text(std::string_view bytes) { return win32::narrow(win32::widen_from(CP_OEMCP, bytes)); }

}  // namespace norvik::platform
