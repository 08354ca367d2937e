// Error texts from FormatMessageW; host errno values as Windows codes.
#include "platform/errno_codes.hpp"
#include "platform/win32/win32.hpp"

#include <system_error>

namespace norvik::platform {

std::string system_message(std::uint32_t code) {
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
        code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text;
    if (length > 0 && buffer != nullptr) text.assign(buffer, length);
    if (buffer != nullptr) ::LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
    if (text.empty()) return "Unknown error " + std::to_string(code) + ".";
    return win32::narrow(text);
}

OsError os_error(std::uint32_t code) {
    return OsError{code, system_message(code) + " (os error " + std::to_string(code) + ")"};
}

// libstdc++ on Windows puts GetLastError() codes in the system category and
// errno values in the generic one.
OsError os_error(const std::error_code& ec) {
    if (ec.category() == std::system_category()) return os_error(static_cast<std::uint32_t>(ec.value()));
    return os_error(windows_code_of_errno(ec.value()));
}

}  // namespace norvik::platform
