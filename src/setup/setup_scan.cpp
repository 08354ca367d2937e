// setup_scan: what the Setup tab shows before the user acts. Only reads.
#include "setup/setup_scan.hpp"

#include "common/game_paths.hpp"
#include "common/session_store.hpp"
#include "platform/platform.hpp"
#include "setup/cache_categories.hpp"
#include "setup/dir_size.hpp"
#include "setup/game_probe.hpp"
#include "setup/windows_tweaks.hpp"

#include <system_error>

namespace norvik::setup {

namespace fs = std::filesystem;

namespace {

// A missing text becomes JSON null, not an empty string, so no stored preset reads differently
// from an empty one.
Json optional_json(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json(nullptr);
}

Json tweak_entry(const WindowsTweak& tweak, const TweakState& state) {
    Json entry = Json::object();
    entry["id"] = tweak.id;
    entry["label"] = tweak.label;
    entry["on"] = state.on;
    entry["available"] = state.available;
    return entry;
}

// One entry per CACHE_CATEGORIES row, in table order; an empty array when FiveM's application
// folder was not found. The path shown is the category's folder, but its size is measured on the
// contents folder, and a category without a contents folder counts as 0 bytes.
Json cache_entries(const GamePaths& paths) {
    Json caches = Json::array();
    if (!paths.fivem_app_dir) return caches;
    for (const CacheCategory& category : CACHE_CATEGORIES) {
        const fs::path folder = cache_folder(*paths.fivem_app_dir, category);
        Json entry = Json::object();
        entry["id"] = category.id;
        entry["label"] = category.label;
        entry["path"] = platform::path_text(folder);
        const auto contents = cache_contents_folder(*paths.fivem_app_dir, category);
        entry["bytes"] = contents ? dir_size(*contents) : 0;
        entry["safe"] = category.safe;
        caches.push_back(std::move(entry));
    }
    return caches;
}

// The FiveM executable is looked up once and passed to each tweak's read, so every row is judged
// against the same file.
Json tweak_entries(const GamePaths& paths) {
    const auto fivem_exe = find_fivem_exe(paths);
    Json tweaks = Json::array();
    for (const WindowsTweak& tweak : windows_tweaks()) tweaks.push_back(tweak_entry(tweak, tweak.read(fivem_exe)));
    return tweaks;
}

// FiveM counts as found on any one sign: its application folder, a settings kind other than
// "none", or something present at the fivem_cfg path.
bool fivem_found(const GamePaths& paths) {
    if (paths.fivem_app_dir) return true;
    if (paths.settings_kind != "none") return true;
    return platform::is_present(platform::target_kind(paths.fivem_cfg));
}

}  // namespace

CommandResult setup_scan() {
    const GamePaths paths = discover_game_paths();
    Json caches = cache_entries(paths);
    Json tweaks = tweak_entries(paths);

    Json report = Json::object();
    report["fivem_found"] = fivem_found(paths);
    report["app_dir"] = paths.fivem_app_dir ? Json(platform::path_text(*paths.fivem_app_dir))
                                            : Json(nullptr);
    report["settings_kind"] = paths.settings_kind;
    report["caches"] = std::move(caches);
    report["tweaks"] = std::move(tweaks);
    report["last_preset"] = optional_json(session_get("preset"));
    // A VRAM size that cannot be detected is reported as null rather than 0.
    const auto vram = detect_vram_mb();
    report["vram_mb"] = vram ? Json(*vram) : Json(nullptr);
    report["windows"] = true;
    return report;
}

}  // namespace norvik::setup
