#include "setup/cache_categories.hpp"

#include "common/session_store.hpp"
#include "platform/platform.hpp"
#include "setup/ram_disk.hpp"

#include <system_error>

namespace norvik::setup {

namespace fs = std::filesystem;

namespace {

// The RAM disk's cache folder at the letter the settings record.
std::optional<fs::path> recorded_ram_cache() {
    const auto stored = session_get("ramdisk_letter");
    if (!stored) return std::nullopt;
    const std::string letter = first_character(*stored);
    if (letter.size() != 1) return std::nullopt;
    return ram_disk_cache_folder(letter);
}

}  // namespace

std::optional<fs::path> cache_contents_folder(const fs::path& app_dir, const CacheCategory& category) {
    const fs::path folder = cache_folder(app_dir, category);
    if (!platform::is_link(folder)) return folder;
    if (category.id != "server_cache") return std::nullopt;
    const auto ram_cache = recorded_ram_cache();
    if (!ram_cache || !platform::same_entry(folder, *ram_cache)) return std::nullopt;
    return *ram_cache;
}

}  // namespace norvik::setup
