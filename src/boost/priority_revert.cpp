// The CPU priority undo: the old CpuPriorityClass back with its type and
// bytes, or the value removed, and the keys the boost created removed when
// they hold nothing else. Each step is safe to repeat after a crash.
#include "boost/priority_revert.hpp"

#include "boost/boost_constants.hpp"
#include "boost/open_failure.hpp"
#include "platform/platform.hpp"

#include <algorithm>
#include <variant>

namespace norvik::boost {

namespace {

using namespace platform;

constexpr std::uint32_t revert_access =
    key_access::read | key_access::set_value | key_access::create_sub_key;

bool is_missing(const OsError& error) { return error.code == win_error::file_not_found; }

// Deletes a key below the root that holds no values and no subkeys; a key
// that is already gone is fine.
std::optional<std::string> delete_if_empty(const RegKey& root, const std::string& subkey) {
    const auto info = reg_query_info(Hive::local_machine, std::string(IFEO_ROOT) + "\\" + subkey);
    if (!info) return is_missing(info.error()) ? std::nullopt : std::optional(info.error().text);
    if (info->subkeys != 0 || info->values != 0) return std::nullopt;
    const auto deleted = reg_delete_key(root, subkey);
    if (!deleted && !is_missing(deleted.error())) return deleted.error().text;
    return std::nullopt;
}

std::optional<std::string> put_old_value(const RegKey& root, const std::string& perf_options,
                                         const OldValue& old) {
    // The key existed when the value was read; it is made again should it
    // have gone since.
    const auto key = reg_create(root, perf_options, revert_access);
    if (!key) return key.error().text;
    const auto set = reg_set(*key, CPU_PRIORITY_VALUE, RegValue{old.type, old.data});
    if (!set) return set.error().text;
    return std::nullopt;
}

std::optional<std::string> remove_value(const RegKey& root, const std::string& perf_options) {
    const auto key = reg_open(root, perf_options, revert_access);
    if (!key) return is_missing(key.error()) ? std::nullopt : std::optional(key.error().text);
    const auto deleted = reg_delete_value(*key, CPU_PRIORITY_VALUE);
    if (!deleted && !is_missing(deleted.error())) return deleted.error().text;
    return std::nullopt;
}

// Nothing when the entry is undone, else the failure text.
std::optional<std::string> restore_priority(const RegKey& root, const Ifeo& entry) {
    const std::string perf_options = entry.exe + "\\" + std::string(PERF_OPTIONS_KEY);
    if (entry.old) return put_old_value(root, perf_options, *entry.old);
    if (auto failed = remove_value(root, perf_options)) return failed;
    // A journal without the flags does not tell who made the keys: an empty
    // key goes, as it always did.
    if (!entry.perf_options_existed.value_or(false)) {
        if (auto failed = delete_if_empty(root, perf_options)) return failed;
    }
    if (!entry.key_existed.value_or(false)) {
        if (auto failed = delete_if_empty(root, entry.exe)) return failed;
    }
    return std::nullopt;
}

}  // namespace

void restore_priorities(const Entries& entries, std::vector<bool>& done, RestoreWarnings& warnings) {
    const auto is_ifeo = [](const Entry& entry) { return std::holds_alternative<Ifeo>(entry); };
    if (std::ranges::none_of(entries, is_ifeo)) return;
    const auto root = reg_open(Hive::local_machine, IFEO_ROOT, revert_access);
    if (!root) {
        warnings.push_back("priority: " + open_failure_text(root.error()));
        return;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto* entry = std::get_if<Ifeo>(&entries[i]);
        if (entry == nullptr) continue;
        if (auto failed = restore_priority(*root, *entry)) {
            warnings.push_back("priority: " + entry->exe + ": " + *failed);
        } else {
            done[i] = true;
        }
    }
}

}  // namespace norvik::boost
