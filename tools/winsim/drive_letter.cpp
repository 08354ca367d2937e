#include "drive_letter.hpp"

#ifdef _WIN32
#include "platform/platform.hpp"

#include <windows.h>

#include <cctype>
#include <cstdlib>
#include <string_view>
#endif

namespace norvik::winsim {

#ifdef _WIN32

namespace {

// wine_get_version is a Wine ntdll export, so finding it means the process runs under Wine.
bool under_wine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// Wine's kernel32 gives the Unix path of a DOS path.
std::expected<std::string, std::string> unix_path(const std::filesystem::path& path) {
    using UnixName = char* (*)(const wchar_t*);
    const FARPROC found = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
    const auto to_unix = reinterpret_cast<UnixName>(reinterpret_cast<void*>(found));
    if (to_unix == nullptr) return std::unexpected(std::string("no wine_get_unix_file_name"));
    // The returned name is copied into a string and then released with HeapFree on the process
    // heap.
    char* name = to_unix(path.c_str());
    if (name == nullptr) return std::unexpected("no Unix path for " + platform::path_text(path));
    std::string text(name);
    HeapFree(GetProcessHeap(), 0, name);
    return text;
}

std::wstring quoted(const std::string& text) { return L"\"" + platform::to_path(text).wstring() + L"\""; }

// Started plainly: Wine starts a Unix program, but not with the handle list
// of the core's hidden runs.
std::expected<void, std::string> run_unix_ln(const std::string& target, const std::string& entry) {
    // ln -sfn replaces an existing link in place, rather than creating a new link inside the
    // folder that link points to.
    std::wstring line = L"Z:\\bin\\ln -sfn " + quoted(target) + L" " + quoted(entry);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // No handles are inherited and no console window is created.
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                        &process))
        return std::unexpected("ln: " + platform::system_message(GetLastError()));
    // Waits with no time limit. ln's exit code is not read.
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return {};
}

std::expected<void, std::string> link_in_wine_prefix(char letter, const std::filesystem::path& folder) {
    const auto target = unix_path(folder);
    if (!target) return std::unexpected(target.error());
    // C:\ is ".../dosdevices/c:/" for Wine: the prefix's drive links lie beside it.
    const auto system_drive = unix_path(platform::to_path("C:\\"));
    if (!system_drive) return std::unexpected(system_drive.error());
    const std::size_t cut = system_drive->rfind("/c:");
    if (cut == std::string::npos) return std::unexpected("no dosdevices folder in " + *system_drive);
    const std::string entry = system_drive->substr(0, cut + 1) +
                              static_cast<char>(std::tolower(static_cast<unsigned char>(letter))) + ":";
    return run_unix_ln(*target, entry);
}

}  // namespace

std::expected<void, std::string> prepare_drive_letters(const std::filesystem::path& drives_folder) {
    if (!under_wine()) return {};
    // Letters are tried in this order. A letter whose root already answers is skipped, and the
    // first failed link stops the loop.
    for (const char letter : std::string_view("RQPONMVWXYZ")) {
        const wchar_t root[] = {static_cast<wchar_t>(letter), L':', L'\\', L'\0'};
        if (GetFileAttributesW(root) != INVALID_FILE_ATTRIBUTES) continue;
        if (auto linked = link_in_wine_prefix(letter, drives_folder / std::string(1, letter)); !linked) return linked;
    }
    return {};
}

// The exit code Wine gives for a Unix program is not ln's, so the outcome is
// read from the drive itself.
std::expected<void, std::string> map_drive_letter(char letter, const std::filesystem::path& folder) {
    // The letter is upper-cased for the device name, while the Wine entry lowers it.
    const wchar_t device[] = {static_cast<wchar_t>(std::toupper(static_cast<unsigned char>(letter))), L':', L'\0'};
    if (under_wine()) {
        if (auto linked = link_in_wine_prefix(letter, folder); !linked) return linked;
    } else if (!DefineDosDeviceW(0, device, folder.c_str())) {
        return std::unexpected(platform::system_message(GetLastError()));
    }
    const std::wstring root = std::wstring(device) + L"\\";
    // Success is judged from the drive root, whichever way it was mapped: the root must exist and
    // be a directory.
    const DWORD attributes = GetFileAttributesW(root.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return std::unexpected(platform::path_text(folder) + " does not show as " + platform::path_text(root));
    return {};
}

#else

// On other systems both functions succeed without doing anything.
std::expected<void, std::string> map_drive_letter(char, const std::filesystem::path&) { return {}; }
std::expected<void, std::string> prepare_drive_letters(const std::filesystem::path&) { return {}; }

#endif

}  // namespace norvik::winsim
