#include "drive_letter.hpp"

#ifdef _WIN32
#include "platform/platform.hpp"

#include <windows.h>

#include <cctype>
#include <cstdlib>
#endif

namespace norvik::winsim {

#ifdef _WIN32

namespace {

bool under_wine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// Wine's kernel32 gives the Unix path of a DOS path.
std::expected<std::string, std::string> unix_path(const std::filesystem::path& path) {
    using UnixName = char* (*)(const wchar_t*);
    const FARPROC found = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
    const auto to_unix = reinterpret_cast<UnixName>(reinterpret_cast<void*>(found));
    if (to_unix == nullptr) return std::unexpected(std::string("no wine_get_unix_file_name"));
    char* name = to_unix(path.c_str());
    if (name == nullptr) return std::unexpected("no Unix path for " + platform::path_text(path));
    std::string text(name);
    HeapFree(GetProcessHeap(), 0, name);
    return text;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::expected<void, std::string> link_in_wine_prefix(char letter, const std::filesystem::path& folder) {
    const auto target = unix_path(folder);
    if (!target) return std::unexpected(target.error());
    std::string prefix = platform::env_var("WINEPREFIX").value_or("");
    if (prefix.empty()) prefix = platform::env_var("HOME").value_or("") + "/.wine";
    const std::string entry = prefix + "/dosdevices/" +
                              static_cast<char>(std::tolower(static_cast<unsigned char>(letter))) + ":";
    const std::string line = "-sfn " + quoted(*target) + " " + quoted(entry);
    const auto run = platform::run_tool_raw("Z:\\bin\\ln", line);
    if (!run) return std::unexpected("ln: " + run.error().text);
    if (run->exit_code != 0) return std::unexpected("ln: " + run->err);
    return {};
}

}  // namespace

std::expected<void, std::string> map_drive_letter(char letter, const std::filesystem::path& folder) {
    if (under_wine()) return link_in_wine_prefix(letter, folder);
    const wchar_t device[] = {static_cast<wchar_t>(std::toupper(static_cast<unsigned char>(letter))), L':', L'\0'};
    if (!DefineDosDeviceW(0, device, folder.c_str())) return std::unexpected(platform::system_message(GetLastError()));
    return {};
}

#else

std::expected<void, std::string> map_drive_letter(char, const std::filesystem::path&) { return {}; }

#endif

}  // namespace norvik::winsim
