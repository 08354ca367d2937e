// winsim.exe and the real registry: the seeds' registry.json written into it,
// and the program's keys read back in the same form.
#ifdef _WIN32

#include "win32_host.hpp"

#include "platform/sim/registry_store.hpp"

#include <windows.h>

#include <array>
#include <string_view>
#include <vector>

namespace norvik::winsim {

namespace {

using nlohmann::json;

// Works in two passes: the first call only measures the UTF-16 length, and the second fills a
// buffer of that size; empty input returns before either call.
std::wstring wide(std::string_view text) {
    if (text.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

// Uses the same two-pass scheme back to UTF-8.
std::string narrow(std::wstring_view text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr,
                        nullptr);
    return out;
}

// Any hive name other than HKEY_LOCAL_MACHINE maps to HKEY_CURRENT_USER.
HKEY hive_of(std::string_view member) {
    return member == "HKEY_LOCAL_MACHINE" ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

// Creates or opens the key named by key's "name" under parent, writes its values with their stored
// type and bytes, then recurses into "keys"; the result is the first error met, or empty when all
// succeeded.
std::string export_key(HKEY parent, const json& key) {
    HKEY handle = nullptr;
    const std::wstring name = wide(key.value("name", std::string()));
    LSTATUS status = RegCreateKeyExW(parent, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr);
    // When the key itself cannot be made, its values and subkeys are not attempted.
    if (status != ERROR_SUCCESS) return "cannot create key " + key.value("name", std::string()) + " (error " + std::to_string(status) + ")";
    std::string error;
    for (const json& value : key.value("values", json::array())) {
        const std::vector<std::uint8_t> data = sim::value_data(value);
        status = RegSetValueExW(handle, wide(value.value("name", std::string())).c_str(), 0, sim::value_type(value),
                                data.data(), static_cast<DWORD>(data.size()));
        // A failing value does not stop the rest; only the first message is kept.
        if (status != ERROR_SUCCESS && error.empty())
            error = "cannot set value " + value.value("name", std::string()) + " (error " + std::to_string(status) + ")";
    }
    for (const json& sub : key.value("keys", json::array())) {
        std::string sub_error = export_key(handle, sub);
        // Subkey errors rank after this key's own value errors.
        if (error.empty()) error = std::move(sub_error);
    }
    RegCloseKey(handle);
    return error;
}

// The key's values and subkeys into `node` (a registry.json KEY).
void read_key(HKEY key, json& node) {
    for (DWORD i = 0;; ++i) {
        // 16384 characters hold the longest value name the registry allows, plus its terminator.
        std::array<wchar_t, 16384> name{};
        DWORD name_size = name.size();
        DWORD type = 0;
        DWORD data_size = 0;
        // This first pass passes null data and asks only for the size; any failure, including the
        // end of the list, ends the loop.
        if (RegEnumValueW(key, i, name.data(), &name_size, nullptr, &type, nullptr, &data_size) != ERROR_SUCCESS) break;
        std::vector<std::uint8_t> data(data_size);
        // The first call overwrote name_size with the name length, so it is reset to the buffer
        // size.
        name_size = name.size();
        if (RegEnumValueW(key, i, name.data(), &name_size, nullptr, &type, data.data(), &data_size) != ERROR_SUCCESS) break;
        // Trims the data to the byte count the second call actually returned.
        data.resize(data_size);
        sim::set_value(node, narrow(std::wstring_view(name.data(), name_size)), type, data);
    }
    for (DWORD i = 0;; ++i) {
        // 256 characters fit the longest key name plus its terminator.
        std::array<wchar_t, 256> name{};
        DWORD name_size = name.size();
        if (RegEnumKeyExW(key, i, name.data(), &name_size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        const std::wstring sub_name(name.data(), name_size);
        HKEY sub = nullptr;
        // A subkey that cannot be opened for reading is skipped and is not treated as an error.
        if (RegOpenKeyExW(key, sub_name.c_str(), 0, KEY_READ, &sub) != ERROR_SUCCESS) continue;
        read_key(sub, sim::create_key(node, {narrow(sub_name)}));
        RegCloseKey(sub);
    }
}

struct WatchedKey {
    const char* hive;
    const char* path;
};

// Each key the setup seeds write lies under one of these paths; the registry matches names without
// regard to case.
constexpr WatchedKey watched_keys[] = {
    {"HKEY_CURRENT_USER", "SOFTWARE\\CitizenFX\\FiveM"},
    {"HKEY_CURRENT_USER", "System\\GameConfigStore"},
    {"HKEY_CURRENT_USER", "Software\\Microsoft\\Windows\\CurrentVersion\\GameDVR"},
    {"HKEY_CURRENT_USER", "Software\\Microsoft\\GameBar"},
    {"HKEY_CURRENT_USER", "Software\\Microsoft\\DirectX\\UserGpuPreferences"},
    {"HKEY_LOCAL_MACHINE", "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options"},
    {"HKEY_LOCAL_MACHINE", "SYSTEM\\CurrentControlSet\\Control\\GraphicsDrivers"},
    {"HKEY_LOCAL_MACHINE", "SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e968-e325-11ce-bfc1-08002be10318}"},
};

}  // namespace

std::string export_registry(const json& registry) {
    std::string error;
    for (const char* member : {"HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"}) {
        if (!registry.contains(member) || !registry[member].is_object()) continue;
        const HKEY hive = hive_of(member);
        // Only the top-level keys of the two hives are exported; the first error is kept, but
        // later keys are still written.
        for (const json& key : registry[member].value("keys", json::array())) {
            std::string key_error = export_key(hive, key);
            if (error.empty()) error = std::move(key_error);
        }
    }
    return error;
}

json host_registry_state() {
    json registry = sim::empty_registry();
    for (const WatchedKey& watched : watched_keys) {
        HKEY key = nullptr;
        // A watched key missing from the real registry leaves no entry in the result.
        if (RegOpenKeyExW(hive_of(watched.hive), wide(watched.path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            continue;
        read_key(key, sim::create_key(registry[watched.hive], sim::split_key_path(watched.path)));
        RegCloseKey(key);
    }
    return registry;
}

}  // namespace norvik::winsim

#endif
