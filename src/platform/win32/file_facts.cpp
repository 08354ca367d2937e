// Links are name-surrogate reparse points (junctions, symbolic links);
// drive roots are "X:\".
#include "platform/win32/win32.hpp"

namespace norvik::platform {

namespace {

constexpr DWORD name_surrogate_bit = 0x20000000;

}  // namespace

bool is_link(const std::filesystem::path& path) {
    WIN32_FIND_DATAW data{};
    const HANDLE find = ::FindFirstFileExW(path.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) return false;
    ::FindClose(find);
    return (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && (data.dwReserved0 & name_surrogate_bit) != 0;
}

std::filesystem::path drive_root(char letter) {
    const wchar_t root[] = {static_cast<wchar_t>(static_cast<unsigned char>(letter)), L':', L'\\', L'\0'};
    return std::filesystem::path(root);
}

}  // namespace norvik::platform
