// The demo machine's FiveM: installed in %LOCALAPPDATA%\FiveM (registered
// under "Last Run Location"), FiveM.app with cache folders holding a few
// files, and the CitizenFX folder with the two game files.
#include "manager.hpp"

#include "base/utf.hpp"

#include "platform/sim/registry_store.hpp"

#include <array>

namespace norvik::winsim {

namespace {

namespace fs = std::filesystem;

// Each cache folder holds these files (5632 bytes in all), one of them nested.
struct DemoFile {
    // A relative path under each cache folder; "nested/" puts one file in a subfolder.
    const char* name;
    std::size_t bytes;
};
// 4096 + 1024 + 512 = 5632 bytes per folder.
constexpr std::array<DemoFile, 3> cache_files{{
    {"cache_0.bin", 4096},
    {"cache_1.bin", 1024},
    {"nested/entry.dat", 512},
}};

// Seven folders with three files each gives 21 files in all.
constexpr std::array<const char*, 7> cache_folders{
    "data/server-cache", "data/server-cache-priv", "data/nui-storage", "data/cache",
    "crashes",           "logs",                   "data/game-storage",
};

// A missing env object, a missing name or a non-string value all give an empty string, which
// install_demo_fivem treats as the variable being absent.
std::string env_text(const sim::Machine& machine, const char* name) {
    const nlohmann::json settings = machine.settings();
    if (!settings.contains("env") || !settings["env"].is_object()) return {};
    const auto value = settings["env"].find(name);
    return value != settings["env"].end() && value->is_string() ? value->get<std::string>() : std::string();
}

// Turns each LF into CRLF, so "a\nb" becomes "a\r\nb". It does not check for a CR already before
// an LF.
std::string with_crlf(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Writes every cache file, each filled with 'x' up to its size, then the executable. The registry
// is changed only after all of these writes succeed. The first failing write's message is returned
// and the steps after it are skipped.
std::string install_fivem(const sim::Machine& machine, const fs::path& fivem) {
    for (const char* folder : cache_folders) {
        for (const DemoFile& file : cache_files) {
            const std::string error =
                write_whole_file(fivem / "FiveM.app" / folder / file.name, std::string(file.bytes, 'x'));
            if (!error.empty()) return error;
        }
    }
    if (std::string error = write_whole_file(fivem / "FiveM.exe", "MZ simulated FiveM\n"); !error.empty()) {
        return error;
    }
    machine.update("registry.json", [&](nlohmann::json& registry) {
        registry = sim::normalized_registry(std::move(registry));
        nlohmann::json& key =
            sim::create_key(registry["HKEY_CURRENT_USER"], sim::split_key_path("SOFTWARE\\CitizenFX\\FiveM"));
        // The value holds this install folder's path, so anything that reads the key finds the
        // folder written above.
        sim::set_value(key, "Last Run Location", 1, utf8_to_utf16le(fivem.string(), true));
    });
    return {};
}

}  // namespace

// An empty string means success. Both environment paths must be present before anything is
// written. The config file is written as it is, and the XML is written with CRLF line ends.
std::string install_demo_fivem(const sim::Machine& machine) {
    const std::string local = env_text(machine, "LOCALAPPDATA");
    const std::string roaming = env_text(machine, "APPDATA");
    if (local.empty() || roaming.empty()) return "the machine has no LOCALAPPDATA or APPDATA";
    if (std::string error = install_fivem(machine, fs::path(local) / "FiveM"); !error.empty()) return error;
    const fs::path citizenfx = fs::path(roaming) / "CitizenFX";
    if (std::string error = write_whole_file(citizenfx / "fivem.cfg", demo_fivem_cfg); !error.empty()) {
        return error;
    }
    return write_whole_file(citizenfx / "gta5_settings.xml", with_crlf(demo_gta5_settings_xml));
}

}  // namespace norvik::winsim
