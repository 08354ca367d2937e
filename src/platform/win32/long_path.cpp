// Absolute paths reach the file calls in the \\?\ form, which Windows takes
// past MAX_PATH (260) and passes on unchanged: no '/' or "." or ".." is
// rewritten and no trailing dot or blank is cut, so the path is made plain
// first.
#include "platform/win32/win32.hpp"

#include <algorithm>

namespace norvik::platform::win32 {

namespace {

bool has_prefix(const std::wstring& text) { return text.starts_with(L"\\\\?\\") || text.starts_with(L"\\\\.\\"); }

bool is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }

// A share's path, \\server\share\...: the standard library of this compiler
// sees no root name in it and calls it relative.
bool is_unc(const std::wstring& text) {
    return text.size() > 2 && is_separator(text[0]) && is_separator(text[1]) && !is_separator(text[2]);
}

// The path with "." and ".." resolved, backslashes only, and no trailing
// backslash but a drive's own.
std::wstring plain_form(const std::filesystem::path& path) {
    std::wstring plain = path.lexically_normal().native();
    std::replace(plain.begin(), plain.end(), L'/', L'\\');
    const bool root_only = plain.size() <= 3 && plain.size() >= 2 && plain[1] == L':';
    if (!root_only && plain.size() > 1 && plain.back() == L'\\') plain.pop_back();
    return plain;
}

}  // namespace

std::wstring long_path(const std::filesystem::path& path) {
    const std::wstring& text = path.native();
    if (has_prefix(text)) return text;
    if (is_unc(text)) return L"\\\\?\\UNC\\" + plain_form(std::filesystem::path(text.substr(2)));
    if (!path.is_absolute()) return text;
    return L"\\\\?\\" + plain_form(path);
}

std::wstring without_long_prefix(std::wstring name) {
    if (name.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + name.substr(8);
    if (name.starts_with(L"\\\\?\\")) return name.substr(4);
    return name;
}

}  // namespace norvik::platform::win32
