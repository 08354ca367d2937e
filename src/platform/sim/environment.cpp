// Known folders and environment variables of the simulated machine
// (machine.json), and path conversions (paths are plain UTF-8 here).
#include "platform/platform.hpp"
#include "base/ascii_case.hpp"
#include "platform/sim/machine.hpp"
#include "platform/sim/registry_store.hpp"

namespace norvik::platform {

namespace {

// Only `KnownFolder::documents` gets its own member name. Every other value reads the
// `roaming_app_data` member.
std::string folder_member(KnownFolder folder) {
    return folder == KnownFolder::documents ? "documents" : "roaming_app_data";
}

}  // namespace

// The machine settings are loaded again on every call. A missing machine, a missing or non-object
// `known_folders`, and a missing or non-string entry all report the same `file_not_found` error.
Result<std::filesystem::path> known_folder(KnownFolder folder) {
    auto machine = sim::Machine::from_env();
    if (!machine) return std::unexpected(os_error(win_error::file_not_found));
    const nlohmann::json settings = machine->settings();
    const auto folders = settings.find("known_folders");
    if (folders == settings.end() || !folders->is_object()) {
        return std::unexpected(os_error(win_error::file_not_found));
    }
    const auto entry = folders->find(folder_member(folder));
    if (entry == folders->end() || !entry->is_string()) {
        return std::unexpected(os_error(win_error::file_not_found));
    }
    return to_path(entry->get<std::string>());
}

// Names compare without regard to letter case, as Windows' environment does.
std::optional<std::string> env_var(std::string_view name) {
    // Each call reads the machine settings anew, so changes to `machine.json` show up at once.
    auto machine = sim::Machine::from_env();
    if (!machine) return std::nullopt;
    const nlohmann::json settings = machine->settings();
    const auto env = settings.find("env");
    if (env == settings.end() || !env->is_object()) return std::nullopt;
    // A key that matches but whose value is not a string is passed over, and the search goes on to
    // later keys. If nothing matches, the result is `nullopt`, not an empty string.
    for (const auto& [key, value] : env->items()) {
        if (equals_ignoring_ascii_case(key, name) && value.is_string()) return value.get<std::string>();
    }
    return std::nullopt;
}

std::filesystem::path to_path(std::string_view text) {
    return std::filesystem::path(std::string(text));
}

std::string path_text(const std::filesystem::path& path) {
    return path.string();
}

Result<std::filesystem::path> executable_path() {
    std::error_code ec;
    // On Linux, `/proc/self/exe` is a symbolic link to the running program's file, and
    // `read_symlink` returns its target.
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::unexpected(os_error(ec));
    return exe;
}

Result<std::filesystem::path> executable_dir() {
    const auto exe = executable_path();
    // The error from `executable_path` is passed on unchanged.
    if (!exe) return std::unexpected(exe.error());
    return exe->parent_path();
}

}  // namespace norvik::platform
