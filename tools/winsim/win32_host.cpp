/*
 * On Windows, builds the machine settings from the real user's environment and memory, and
 * installs copies of this program as the simulated tools. Each tool copy goes into the system
 * folder and gets a DllOverrides value of "native". One more copy goes under binaries beside this
 * program, and imdisk.exe is installed or removed according to the flag. Installation stops at the
 * first failure and returns its message; an empty string means success.
 */
#ifdef _WIN32

#include "win32_host.hpp"

#include "platform/platform.hpp"

#include <windows.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace norvik::winsim {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr std::uint64_t gib = 1024ull * 1024 * 1024;

std::string text_of(const fs::path& path) { return platform::path_text(path); }

fs::path own_program() {
    // 32768 wide characters cover the longest extended-length path; the returned count excludes
    // the terminator, so the path is built from exactly that many characters.
    std::vector<wchar_t> buffer(32768);
    const DWORD size = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    return fs::path(std::wstring(buffer.data(), size));
}

std::string copy_program(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    // A failed folder creation is not reported by itself; it shows up as the copy failing.
    fs::create_directories(to.parent_path(), ec);
    // FALSE lets the copy replace an existing file at the target.
    if (!CopyFileW(from.c_str(), to.c_str(), FALSE))
        return "cannot copy " + text_of(from) + " to " + text_of(to) + " (error " + std::to_string(GetLastError()) + ")";
    return {};
}

fs::path system_folder() {
    std::vector<wchar_t> buffer(32768);
    const UINT size = GetSystemDirectoryW(buffer.data(), static_cast<UINT>(buffer.size()));
    return fs::path(std::wstring(buffer.data(), size));
}

// Wine runs its own built-in program of a name unless the load order names
// the file in the system folder native.
std::string prefer_native(const std::wstring& tool) {
    HKEY key = nullptr;
    LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\DllOverrides", 0, nullptr, 0,
                                     KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status == ERROR_SUCCESS) {
        static const wchar_t native[] = L"native";
        // sizeof native counts the terminating null, which REG_SZ data includes.
        status = RegSetValueExW(key, tool.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(native), sizeof native);
        RegCloseKey(key);
    }
    if (status != ERROR_SUCCESS) return "cannot set the load order of " + text_of(tool) + " (error " + std::to_string(status) + ")";
    return {};
}

std::string install_tool(const fs::path& self, const fs::path& folder, const wchar_t* tool) {
    if (std::string error = copy_program(self, folder / tool); !error.empty()) return error;
    return prefer_native(tool);
}

}  // namespace

json host_machine_settings(bool admin) {
    json env = json::object();
    // Only variables that are set are copied, so a missing one is absent from env rather than
    // empty.
    for (const char* name : {"APPDATA", "LOCALAPPDATA", "USERPROFILE", "USERNAME", "SystemRoot", "Path"}) {
        if (auto value = platform::env_var(name)) env[name] = *value;
    }
    json folders = json::object();
    if (auto roaming = platform::known_folder(platform::KnownFolder::roaming_app_data))
        folders["roaming_app_data"] = text_of(*roaming);
    if (auto documents = platform::known_folder(platform::KnownFolder::documents))
        folders["documents"] = text_of(*documents);
    // Used when memory_status gives nothing: 16 GiB total and 8 GiB available.
    std::uint64_t total = 16 * gib;
    std::uint64_t avail = 8 * gib;
    if (auto memory = platform::memory_status()) total = memory->total_phys, avail = memory->avail_phys;
    return {
        {"user", env.value("USERNAME", std::string())},
        {"admin", admin},
        {"memory", {{"total_bytes", total}, {"avail_bytes", avail}}},
        {"env", env},
        {"known_folders", folders},
        {"faults", json::object()},
    };
}

std::string install_host_tools(bool with_imdisk) {
    const fs::path self = own_program();
    const fs::path system = system_folder();
    for (const wchar_t* tool : {L"tasklist.exe", L"powercfg.exe", L"sc.exe", L"cmd.exe"}) {
        if (std::string error = install_tool(self, system, tool); !error.empty()) return error;
    }
    if (std::string error = copy_program(self, self.parent_path() / "binaries" / "PresentMon.exe"); !error.empty())
        return error;
    if (with_imdisk) return install_tool(self, system, L"imdisk.exe");
    std::error_code ec;
    // Without imdisk, any earlier copy is deleted; a missing file or a failed delete is ignored.
    fs::remove(system / "imdisk.exe", ec);
    return {};
}

}  // namespace norvik::winsim

#endif
