// Console tools print in the OEM code page, not UTF-8.
#include "platform/win32/win32.hpp"

#include <climits>

namespace norvik::platform {

std::string tool_output_text(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > INT_MAX) return {};
    const int size = static_cast<int>(bytes.size());
    const int length = ::MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), size, nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), size, wide.data(), length);
    return win32::narrow(wide);
}

}  // namespace norvik::platform
