// apply_preset and apply_auto_budget: write graphics values into the game's
// settings file and fivem.cfg, backing each file up before its first rewrite,
// under the setup lock.
#include "setup/preset_commands.hpp"

#include "common/game_paths.hpp"
#include "base/failure.hpp"
#include "common/session_store.hpp"
#include "platform/platform.hpp"
#include "setup/backup_manifest.hpp"
#include "setup/file_text.hpp"
#include "setup/fivemcfg/convar.hpp"
#include "setup/game_probe.hpp"
#include "setup/graphics_presets.hpp"
#include "setup/gtaxml/xml_setting.hpp"
#include "setup/setup_lock.hpp"

#include <algorithm>
#include <system_error>
#include <vector>

namespace norvik::setup {

namespace fs = std::filesystem;

namespace {

// Collects, as text, each setting or convar that actually changed and each file newly backed up;
// to_json is the command's answer.
struct PresetReport {
    Json changed = Json::array();
    Json backed_up = Json::array();

    Json to_json() const {
        Json answer = Json::object();
        answer["changed"] = changed;
        answer["backed_up"] = backed_up;
        return answer;
    }
};

using Step = std::expected<void, std::string>;

// For example, ("settings", {"SSAO", "0"}) gives "settings: SSAO=0".
std::string assignment(std::string_view kind, const Setting& setting) {
    return std::string(kind) + ": " + std::string(setting.first) + "=" +
           std::string(setting.second);
}

// Backs the file up from the bytes already read for its edit.
Step note_backup(const fs::path& folder, const fs::path& file, std::string_view bytes, PresetReport& report) {
    // The bool tells whether a copy was made this time; only then is the file listed under
    // backed_up.
    const auto made = backup_file(folder, file, bytes);
    if (!made) return failure_of(made);
    if (*made) report.backed_up.push_back(platform::path_text(file));
    return {};
}

Step apply_xml_settings(const fs::path& file, std::span<const Setting> settings,
                        const fs::path& folder, PresetReport& report) {
    // The backup takes these same bytes, so it matches exactly what the edit starts from.
    auto text = read_file_utf8(file);
    if (!text) return std::unexpected("settings.xml: " + text.error());
    NORVIK_TRY(note_backup(folder, file, *text, report));

    // edits.changed holds one flag per setting in order, so index i reports settings[i].
    const gtaxml::XmlEdits edits = gtaxml::xml_set_settings(std::move(*text), settings);
    for (std::size_t i = 0; i < settings.size(); ++i)
        if (edits.changed[i]) report.changed.push_back(assignment("settings", settings[i]));
    if (auto written = write_file_bytes(file, edits.text); !written)
        return std::unexpected("settings.xml write: " + written.error());
    return {};
}

bool nothing_at(const fs::path& path) { return platform::entry_kind(path) == platform::PathKind::none; }

// The folders that creating the file's folder makes, deepest first.
std::vector<fs::path> missing_folders(const fs::path& file) {
    std::vector<fs::path> missing;
    // Walks upward until a folder exists or the root is reached. With C:\a existing and C:\a\b
    // absent, C:\a\b\fivem.cfg gives {C:\a\b}; with neither present it gives {C:\a\b, C:\a}.
    for (fs::path folder = file.parent_path(); folder.has_relative_path() && nothing_at(folder);
         folder = folder.parent_path())
        missing.push_back(folder);
    return missing;
}

// Without a CitizenFX folder (no APPDATA) the file has no place: skipped.
Step apply_cfg_convars(const fs::path& file, std::span<const Setting> convars,
                       const fs::path& folder, PresetReport& report) {
    // An empty path is how GamePaths signals no CitizenFX folder.
    if (file.empty()) return {};
    std::string text;
    // When there is no file, text stays empty, so every convar is set from scratch and reported.
    if (platform::target_kind(file) == platform::PathKind::file) {
        auto read = read_file_utf8(file);
        if (!read) return failure_of(read);
        text = std::move(*read);
        NORVIK_TRY(note_backup(folder, file, text, report));
    } else if (platform::target_kind(file) == platform::PathKind::none) {
        // The restore removes what the program created while it is unchanged;
        // a link that leads nowhere stays, and the file is made where it leads.
        NORVIK_TRY(note_created(folder, file, missing_folders(file)));
    }

    for (const Setting& convar : convars) {
        // A convar already holding the wanted value is neither rewritten nor reported.
        if (fivemcfg::cfg_get_convar(text, convar.first) == convar.second) continue;
        text = fivemcfg::cfg_set_convar(text, convar.first, convar.second);
        report.changed.push_back(assignment("convar", convar));
    }
    (void)platform::create_folders(file.parent_path());
    NORVIK_TRY(note_written(folder, file, text));
    if (auto written = write_file_bytes(file, text); !written)
        return std::unexpected("fivem.cfg write: " + written.error());
    return {};
}

// A read-only file is the player's choice: no file is changed then.
Step refuse_read_only_files(const GamePaths& paths, bool settings_too) {
    // Both files are checked before either is written, so a read-only fivem.cfg stops apply_preset
    // before settings.xml is touched.
    if (settings_too && paths.settings_xml) NORVIK_TRY(refuse_read_only("settings.xml", *paths.settings_xml));
    if (!paths.fivem_cfg.empty()) NORVIK_TRY(refuse_read_only("fivem.cfg", paths.fivem_cfg));
    return {};
}

const GraphicsPreset* find_preset(std::string_view id) {
    const auto found = std::ranges::find(GRAPHICS_PRESETS, id, &GraphicsPreset::id);
    return found == GRAPHICS_PRESETS.end() ? nullptr : &*found;
}

}  // namespace

// Worked case: 4096 MB reaches the 3500 tier and gives vid_budgetScale=4,
// str_maxVehicleTextureRes=1024, str_maxVehicleTextureResRgba=512.
std::vector<Setting> vram_budget_convars(std::uint64_t vram_mb) {
    const auto tier = std::ranges::find_if(
        VRAM_BUDGET_TIERS, [&](const VramBudgetTier& t) { return vram_mb >= t.min_mb; });
    return {{"vid_budgetScale", tier->budget_scale},
            {"str_maxVehicleTextureRes", tier->texture_res},
            {"str_maxVehicleTextureResRgba", tier->texture_res_rgba}};
}

// The preset is looked up before the lock is taken, so an unknown id fails without waiting. The
// lock is held until the function returns.
CommandResult apply_preset(const std::string& id) {
    const GraphicsPreset* preset = find_preset(id);
    if (preset == nullptr) return command_failed("Unknown preset");
    const auto lock = setup_lock();
    if (!lock) return command_failed(lock.error());

    const GamePaths paths = discover_game_paths();
    if (auto writable = refuse_read_only_files(paths, true); !writable) return command_failed(writable.error());
    const fs::path folder = backup_dir();
    PresetReport report;
    // Without a settings.xml, only fivem.cfg gets the preset's values.
    if (paths.settings_xml) {
        if (auto done = apply_xml_settings(*paths.settings_xml, preset->settings, folder, report);
            !done)
            return command_failed(done.error());
    }
    if (auto done = apply_cfg_convars(paths.fivem_cfg, preset->convars, folder, report); !done)
        return command_failed(done.error());
    // The session records the preset only after both files were written; a failed write returns
    // first.
    if (auto stored = session_set("preset", preset->id); !stored) return command_failed(stored.error());
    return report.to_json();
}

// VRAM is read before the lock is taken. A size below 1 MiB, which detect_vram_mb reports as
// absent, ends the command here.
CommandResult apply_auto_budget() {
    const auto vram_mb = detect_vram_mb();
    if (!vram_mb) return command_failed("Could not read GPU VRAM");
    const std::vector<Setting> convars = vram_budget_convars(*vram_mb);
    const auto lock = setup_lock();
    if (!lock) return command_failed(lock.error());

    const GamePaths paths = discover_game_paths();
    // settings_too is false because only fivem.cfg is written, so a read-only settings.xml does
    // not block the budget.
    if (auto writable = refuse_read_only_files(paths, false); !writable) return command_failed(writable.error());
    PresetReport report;
    if (auto done = apply_cfg_convars(paths.fivem_cfg, convars, backup_dir(), report); !done)
        return command_failed(done.error());
    if (auto stored = session_set("preset", "auto"); !stored) return command_failed(stored.error());
    return report.to_json();
}

}  // namespace norvik::setup
