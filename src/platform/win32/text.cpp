// UTF-8 at the interface, UTF-16 at the system.
#include "platform/win32/win32.hpp"

#include <climits>

namespace norvik::platform {

namespace win32 {

// Two passes: the first call with no buffer returns the UTF-16 length, the second fills a string
// of that length. Empty input, input over INT_MAX bytes, or a failed length query all give an
// empty string, so an empty result does not tell failure from empty input.
std::wstring widen_from(unsigned code_page, std::string_view bytes) {
    if (bytes.empty() || bytes.size() > INT_MAX) return {};
    const int size = static_cast<int>(bytes.size());
    const int length = ::MultiByteToWideChar(code_page, 0, bytes.data(), size, nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(code_page, 0, bytes.data(), size, wide.data(), length);
    return wide;
}

std::wstring widen(std::string_view utf8) { return widen_from(CP_UTF8, utf8); }

// The same two-pass scheme toward UTF-8, with the same empty result on empty, oversized or failed
// input.
std::string narrow(std::wstring_view utf16) {
    if (utf16.empty() || utf16.size() > INT_MAX) return {};
    const int size = static_cast<int>(utf16.size());
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};
    std::string text(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, text.data(), length, nullptr, nullptr);
    return text;
}

OsError last_error() { return os_error(static_cast<std::uint32_t>(::GetLastError())); }

}  // namespace win32

std::filesystem::path to_path(std::string_view text) {
    return std::filesystem::path(win32::widen(text));
}

// On Windows the path's native form is UTF-16, so it is narrowed as it is.
std::string path_text(const std::filesystem::path& path) {
    return win32::narrow(path.native());
}

}  // namespace norvik::platform
