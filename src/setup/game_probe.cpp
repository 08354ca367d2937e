#include "setup/game_probe.hpp"

#include "platform/platform.hpp"

#include <algorithm>

namespace norvik::setup {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view display_adapter_class =
    "SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e968-e325-11ce-bfc1-08002be10318}";
constexpr std::string_view memory_size_value = "HardwareInformation.qwMemorySize";
// RegEnumKeyExW: the name did not fit the buffer; only that index is lost.
constexpr std::uint32_t more_data = 234;

// The first 8 bytes as a little-endian byte count, in MiB.
std::optional<std::uint64_t> adapter_memory_mb(const platform::RegKey& adapters,
                                               const std::string& name) {
    const auto adapter = platform::reg_open(adapters, name, platform::key_access::read);
    if (!adapter) return std::nullopt;
    const auto value = platform::reg_query(*adapter, memory_size_value);
    if (!value || value->data.size() < 8) return std::nullopt;
    std::uint64_t bytes = 0;
    for (int i = 7; i >= 0; --i) bytes = (bytes << 8) | value->data[static_cast<std::size_t>(i)];
    return bytes >> 20;
}

}  // namespace

std::optional<std::string> find_fivem_exe(const GamePaths& paths) {
    if (!paths.fivem_app_dir) return std::nullopt;
    const fs::path& app_dir = *paths.fivem_app_dir;
    const fs::path in_app = app_dir / "FiveM.exe";
    if (is_file_entry(in_app)) return platform::path_text(in_app);
    if (app_dir.has_parent_path()) {
        const fs::path beside = app_dir.parent_path() / "FiveM.exe";
        if (is_file_entry(beside)) return platform::path_text(beside);
    }
    return std::nullopt;
}

std::optional<std::uint64_t> detect_vram_mb() {
    const auto adapters = platform::reg_open(platform::Hive::local_machine, display_adapter_class,
                                             platform::key_access::read);
    if (!adapters) return std::nullopt;

    std::uint64_t largest = 0;
    for (std::uint32_t index = 0;; ++index) {
        const auto name = platform::reg_enum_key(*adapters, index);
        if (!name) {
            // Any failure but a too-long name repeats at every index (no more
            // items, a deleted key, a closed handle): enumeration ends there.
            if (name.error().code == more_data) continue;
            break;
        }
        if (const auto mb = adapter_memory_mb(*adapters, *name)) largest = std::max(largest, *mb);
    }
    if (largest == 0) return std::nullopt;
    return largest;
}

}  // namespace norvik::setup
