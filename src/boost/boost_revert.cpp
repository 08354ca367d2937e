#include "boost/boost_revert.hpp"

#include "boost/boost_constants.hpp"
#include "boost/standby_janitor.hpp"
#include "boost/timer_request.hpp"
#include "boost/tool_adapters.hpp"
#include "main/registry_values.hpp"
#include "platform/platform.hpp"

namespace norvik::boost {

namespace {

using namespace platform;

constexpr std::uint32_t revert_access =
    key_access::read | key_access::set_value | key_access::create_sub_key;

// Deletes a key below the root that holds no values and no subkeys.
void delete_if_empty(const RegKey& root, const std::string& subkey) {
    const auto info = reg_query_info(Hive::local_machine, std::string(IFEO_ROOT) + "\\" + subkey);
    if (info && info->subkeys == 0 && info->values == 0) (void)reg_delete_key(root, subkey);
}

void restore_priority(const RegKey& root, const Ifeo& entry) {
    const std::string perf_options = entry.exe + "\\" + std::string(PERF_OPTIONS_KEY);
    {
        const auto key = reg_open(root, perf_options, revert_access);
        if (!key) return;
        if (entry.old) {
            (void)reg_set(*key, CPU_PRIORITY_VALUE, reg_dword(*entry.old));
            return;
        }
        (void)reg_delete_value(*key, CPU_PRIORITY_VALUE);
    }
    delete_if_empty(root, perf_options);
    delete_if_empty(root, entry.exe);
}

void restore_priorities(const Entries& entries, RestoreWarnings& warnings) {
    std::vector<const Ifeo*> ifeo;
    for (const Entry& entry : entries) {
        if (const auto* e = std::get_if<Ifeo>(&entry)) ifeo.push_back(e);
    }
    if (ifeo.empty()) return;
    const auto root = reg_open(Hive::local_machine, IFEO_ROOT, revert_access);
    if (!root) {
        warnings.push_back("priority: " + std::string(ADMIN_REQUIRED));
        return;
    }
    for (const Ifeo* entry : ifeo) restore_priority(*root, *entry);
}

struct UndoOther {
    RestoreWarnings& warnings;

    void operator()(const Ifeo&) const {}

    void operator()(const PowerPlan& e) const {
        if (auto run = run_powercfg({"/setactive", e.old_guid}); !run) {
            warnings.push_back("power plan: " + run.error());
        }
    }

    void operator()(const Service& e) const {
        if (!e.was_running) return;
        if (auto run = run_sc("start", e.name); !run) warnings.push_back(e.name + ": " + run.error());
    }

    void operator()(const CoreParking& e) const {
        if (!e.old_min_percent) return;  // the boost's value stays
        auto set = run_powercfg({"-setacvalueindex", std::string(SCHEME_CURRENT),
                                 std::string(PROCESSOR_SUBGROUP_GUID),
                                 std::string(MIN_CORES_SETTING_GUID),
                                 std::to_string(*e.old_min_percent)});
        if (!set) {
            warnings.push_back("core parking: " + set.error());
            return;
        }
        if (auto run = run_powercfg({"-setactive", std::string(SCHEME_CURRENT)}); !run) {
            warnings.push_back("core parking: " + run.error());
        }
    }
};

}  // namespace

RestoreWarnings restore_journal(const Entries& entries) {
    RestoreWarnings warnings;
    restore_priorities(entries, warnings);
    for (const Entry& entry : entries) std::visit(UndoOther{warnings}, entry);
    stop_janitor();
    release_timer();
    return warnings;
}

}  // namespace norvik::boost
