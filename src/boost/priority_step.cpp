#include "boost/priority_step.hpp"

#include "boost/boost_constants.hpp"
#include "boost/journal_entry.hpp"
#include "boost/open_failure.hpp"
#include "common/fivem_detect.hpp"
#include "common/game_paths.hpp"
#include "common/registry_values.hpp"
#include "common/stored_file.hpp"
#include "common/text.hpp"
#include "platform/platform.hpp"

#include <algorithm>
#include <system_error>

namespace norvik::boost {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view id = "priority";
constexpr std::string_view label = "High CPU priority for FiveM";
constexpr int scan_depth = 4;

std::string perf_options_key(std::string_view exe) {
    return std::string(exe) + "\\" + std::string(PERF_OPTIONS_KEY);
}

// A key counts as missing only when the system says so.
bool key_exists(std::string_view subkey) {
    using namespace platform;
    const auto info = reg_query_info(Hive::local_machine, subkey);
    return info || info.error().code != win_error::file_not_found;
}

// CpuPriorityClass and the two keys as they are now; only reads. The value
// counts as absent only when the system says it is missing; any other
// failure gives its text, and the executable is left as it is.
std::expected<Ifeo, std::string> current_priority(std::string_view exe) {
    using namespace platform;
    const std::string exe_key = std::string(IFEO_ROOT) + "\\" + std::string(exe);
    const std::string subkey = std::string(IFEO_ROOT) + "\\" + perf_options_key(exe);
    Ifeo entry{std::string(exe), std::nullopt, key_exists(exe_key), key_exists(subkey)};
    const auto key = reg_open(Hive::local_machine, subkey, key_access::read);
    if (!key) {
        if (is_missing(key.error())) return entry;
        return std::unexpected(std::string(exe) + ": " + key.error().text);
    }
    const auto value = reg_query(*key, CPU_PRIORITY_VALUE);
    if (value) {
        entry.old = OldValue{value->type, value->data};
    } else if (!is_missing(value.error())) {
        return std::unexpected(std::string(exe) + ": " + value.error().text);
    }
    return entry;
}

bool names_gta_process(const std::vector<std::string>& exes) {
    return std::ranges::any_of(exes, [](const std::string& exe) { return exe.ends_with("GTAProcess.exe"); });
}

std::string ok_detail(const std::vector<std::string>& exes) {
    if (!names_gta_process(exes)) return "start FiveM once, then re-boost";
    return is_fivem_running() ? "restart FiveM to take effect" : "applies when FiveM starts";
}

// Sets CpuPriorityClass 3 for each entry in order; the entries changed so far
// go to `changed`, and so does the one whose change failed (its key may have
// been made, and its undo removes what it made). The failure text when one
// could not be changed.
std::optional<std::string> raise_priorities(const std::vector<Ifeo>& planned,
                                            std::vector<Ifeo>& changed) {
    using namespace platform;
    const auto root = reg_open(Hive::local_machine, IFEO_ROOT,
                               key_access::read | key_access::create_sub_key | key_access::set_value);
    if (!root) return open_failure_text(root.error());
    for (const Ifeo& entry : planned) {
        changed.push_back(entry);
        const auto key = reg_create(*root, perf_options_key(entry.exe), key_access::all_access);
        if (!key) return entry.exe + ": " + key.error().text;
        const auto set = reg_set(*key, CPU_PRIORITY_VALUE, reg_dword(HIGH_PRIORITY_CLASS));
        if (!set) return entry.exe + ": " + set.error().text;
    }
    return std::nullopt;
}

std::string join_lines(const std::vector<std::string>& lines) {
    std::string joined;
    for (const std::string& line : lines) joined += (joined.empty() ? "" : "; ") + line;
    return joined;
}

void append(JournalList& journal, std::size_t length, const std::vector<Ifeo>& entries) {
    journal.cut_back(length);
    journal.entries.insert(journal.entries.end(), entries.begin(), entries.end());
}

}  // namespace

void scan_gta_processes(const fs::path& folder, int depth, std::set<std::string>& names) {
    if (depth <= 0) return;
    const auto entries = platform::list_folder(folder);
    if (!entries) return;
    for (const platform::FolderEntry& entry : *entries) {
        const fs::path path = folder / entry.name;
        if (platform::target_kind(path) == platform::PathKind::folder) {
            scan_gta_processes(path, depth - 1, names);
            continue;
        }
        const std::string name = utf8_lossy(platform::path_text(entry.name));
        if (name.starts_with("FiveM") && name.ends_with("GTAProcess.exe")) names.insert(name);
    }
}

std::vector<std::string> boost_executables() {
    std::vector<std::string> exes;
    const GamePaths paths = discover_game_paths();
    if (paths.fivem_app_dir) {
        std::set<std::string> names{"FiveM.exe"};
        scan_gta_processes(*paths.fivem_app_dir, scan_depth, names);
        exes.assign(names.begin(), names.end());
    } else {
        exes.emplace_back("FiveM.exe");
    }
    for (std::string& running : parse_tasklist(tasklist_fivem())) {
        if (std::ranges::find(exes, running) == exes.end()) exes.push_back(std::move(running));
    }
    return exes;
}

AppliedStep apply_priority_step(JournalList& journal) {
    const std::vector<std::string> exes = boost_executables();

    // The old values are read before the first journal write, so that the
    // journal on disk restores them should the process end at any point. An
    // executable whose old value cannot be read is not changed.
    std::vector<Ifeo> planned;
    std::vector<std::string> unread;
    for (const std::string& exe : exes) {
        auto entry = current_priority(exe);
        if (entry) {
            planned.push_back(std::move(*entry));
        } else {
            unread.push_back("cannot read the old value of " + entry.error());
        }
    }

    JournalCutBack cut_back(journal);
    const std::size_t length = cut_back.length();
    append(journal, length, planned);
    if (auto error = journal.write()) return step_failed(id, label, *error);
    // From here the journal on disk names these entries; they stay.
    cut_back.keep();

    std::vector<Ifeo> changed;
    if (auto failure = raise_priorities(planned, changed)) {
        append(journal, length, changed);
        if (auto error = journal.write()) return step_failed(id, label, *error);
        return step_failed(id, label, *failure);
    }

    append(journal, length, planned);
    if (auto error = journal.write()) return step_failed(id, label, *error);
    if (!unread.empty()) return step_failed(id, label, join_lines(unread));
    return step_ok(id, label, ok_detail(exes));
}

}  // namespace norvik::boost
