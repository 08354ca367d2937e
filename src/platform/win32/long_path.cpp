// Absolute paths reach the file calls in the \\?\ form, which Windows takes
// past MAX_PATH (260) and passes on unchanged: no '/' or "." or ".." is
// rewritten and no trailing dot or blank is cut, so the path is made plain
// first.
#include "platform/win32/win32.hpp"

#include <algorithm>

namespace norvik::platform::win32 {

namespace {

bool has_prefix(const std::wstring& text) { return text.starts_with(L"\\\\?\\") || text.starts_with(L"\\\\.\\"); }

}  // namespace

std::wstring long_path(const std::filesystem::path& path) {
    const std::wstring& text = path.native();
    if (has_prefix(text) || !path.is_absolute()) return text;
    std::wstring plain = path.lexically_normal().native();
    std::replace(plain.begin(), plain.end(), L'/', L'\\');
    const bool root_only = plain.size() <= 3 && plain.size() >= 2 && plain[1] == L':';
    if (!root_only && plain.size() > 1 && plain.back() == L'\\') plain.pop_back();
    if (plain.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + plain.substr(2);
    return L"\\\\?\\" + plain;
}

std::wstring without_long_prefix(std::wstring name) {
    if (name.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + name.substr(8);
    if (name.starts_with(L"\\\\?\\")) return name.substr(4);
    return name;
}

}  // namespace norvik::platform::win32
