// Registry fixtures of the demo machine for the setup scan: the display
// adapters with their video memory, and the Windows tweak values.
#include "tools.hpp"

#include "base/utf.hpp"

#include "platform/platform.hpp"
#include "platform/sim/registry_store.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace norvik::winsim {

namespace {

using nlohmann::json;
namespace reg_type = platform::reg_type;

constexpr std::uint64_t gib = 1024ull * 1024 * 1024;
constexpr const char* display_adapters =
    "SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e968-e325-11ce-bfc1-08002be10318}";
constexpr const char* memory_size = "HardwareInformation.qwMemorySize";

// Writes the lowest byte first and keeps only size bytes: 8 GiB (2^33) as 8 bytes gives 00 00 00
// 00 02 00 00 00, and 512 MiB as 4 bytes gives 00 00 00 20.
std::vector<std::uint8_t> little_endian(std::uint64_t value, std::size_t size) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return bytes;
}

// registry[hive] adds the hive member when it is absent; sim::create_key then gives the key at the
// path after it is split on backslashes.
json& key_at(json& registry, const char* hive, const std::string& path) {
    return sim::create_key(registry[hive], sim::split_key_path(path));
}

// The REG_SZ data is the text as UTF-16LE bytes from utf8_to_utf16le.
void set_text(json& key, const std::string& name, const std::string& text) {
    sim::set_value(key, name, reg_type::sz, utf8_to_utf16le(text, true));
}

void set_dword(json& key, const std::string& name, std::uint32_t number) {
    sim::set_value(key, name, reg_type::dword, little_endian(number, 4));
}

// The discrete card (8 GiB as REG_QWORD), the integrated one (1 GiB as an
// 8-byte REG_BINARY) and a remote display adapter whose value is too short.
void seed_adapters(json& registry) {
    const std::string base = display_adapters;
    json& discrete = key_at(registry, "HKEY_LOCAL_MACHINE", base + "\\0000");
    set_text(discrete, "DriverDesc", "NVIDIA GeForce RTX 3070");
    // All three adapters carry the same value name, so a reader meets one REG_QWORD, one 8-byte
    // REG_BINARY and one 4-byte REG_BINARY of it.
    sim::set_value(discrete, memory_size, reg_type::qword, little_endian(8 * gib, 8));

    json& integrated = key_at(registry, "HKEY_LOCAL_MACHINE", base + "\\0001");
    set_text(integrated, "DriverDesc", "Intel(R) UHD Graphics 770");
    sim::set_value(integrated, memory_size, reg_type::binary, little_endian(1 * gib, 8));

    json& remote = key_at(registry, "HKEY_LOCAL_MACHINE", base + "\\0002");
    set_text(remote, "DriverDesc", "Microsoft Remote Display Adapter");
    sim::set_value(remote, memory_size, reg_type::binary, little_endian(512ull << 20, 4));

    // This is an empty sibling key with no DriverDesc or memory value, beside the numbered adapter
    // keys.
    key_at(registry, "HKEY_LOCAL_MACHINE", base + "\\Properties");
}

// Game DVR on, Game Mode on, FiveM on the power-saving GPU, hardware
// scheduling on.
void seed_tweaks(json& registry, const std::string& fivem_exe) {
    set_dword(key_at(registry, "HKEY_CURRENT_USER", "System\\GameConfigStore"), "GameDVR_Enabled", 1);
    set_dword(key_at(registry, "HKEY_CURRENT_USER", "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\GameDVR"),
              "AppCaptureEnabled", 1);
    set_dword(key_at(registry, "HKEY_CURRENT_USER", "Software\\Microsoft\\GameBar"), "AutoGameModeEnabled", 1);
    // Without a known install path there is no value name to write, so the GPU preference is left
    // out.
    if (!fivem_exe.empty()) {
        set_text(key_at(registry, "HKEY_CURRENT_USER", "Software\\Microsoft\\DirectX\\UserGpuPreferences"),
                 fivem_exe, "GpuPreference=1;");
    }
    set_dword(key_at(registry, "HKEY_LOCAL_MACHINE", "SYSTEM\\CurrentControlSet\\Control\\GraphicsDrivers"),
              "HwSchMode", 2);
}

// FiveM.exe of the demo install: %LOCALAPPDATA%\FiveM\FiveM.exe.
std::string demo_fivem_exe(const sim::Machine& machine) {
    // The settings are read into a local copy before the registry update; any missing or
    // non-string piece gives an empty path.
    const json settings = machine.settings();
    if (!settings.is_object() || !settings.contains("env") || !settings["env"].is_object()) return {};
    const json& env = settings["env"];
    if (!env.contains("LOCALAPPDATA") || !env["LOCALAPPDATA"].is_string()) return {};
    return (std::filesystem::path(env["LOCALAPPDATA"].get<std::string>()) / "FiveM" / "FiveM.exe").string();
}

}  // namespace

void seed_setup_fixtures(const sim::Machine& machine, const InitOptions& options) {
    // Only a demo machine gets these fixtures; any other init leaves registry.json untouched here.
    if (!options.demo) return;
    const std::string fivem_exe = demo_fivem_exe(machine);
    machine.update("registry.json", [&](json& registry) {
        // The seeds are written into the normalized document, not into the raw one loaded from
        // registry.json.
        registry = sim::normalized_registry(std::move(registry));
        seed_adapters(registry);
        seed_tweaks(registry, fivem_exe);
    });
}

}  // namespace norvik::winsim
