#include "boost/core_parking_step.hpp"

#include "boost/boost_constants.hpp"
#include "boost/tool_adapters.hpp"
#include "boost/tool_output_parsers.hpp"

namespace norvik::boost {

namespace {

constexpr std::string_view id = "core_parking";
constexpr std::string_view ok_label = "All CPU cores unparked";
constexpr std::string_view failed_label = "Unpark CPU cores";

// The active scheme, the setting's AC value in it and whether the setting is
// hidden, each absent when it could not be read; `failure` tells why the
// value could not be read.
CoreParking read_min_cores(std::string& failure) {
    CoreParking state;
    // Reads: what they print decides, whatever their exit code.
    const auto setting = run_powercfg_answer({"/query", std::string(SCHEME_CURRENT),
                                              std::string(PROCESSOR_SUBGROUP_GUID),
                                              std::string(MIN_CORES_SETTING_GUID)});
    failure = setting ? "could not read the current core-parking minimum" : setting.error();
    if (setting) {
        // The block's first GUID is the scheme's.
        state.scheme = parse_scheme_guid(setting->out).value_or(std::string());
        state.old_min_percent = parse_ac_setting_index(setting->out, MIN_CORES_SETTING_GUID);
    }
    // A subgroup's listing leaves hidden settings out.
    const auto subgroup = run_powercfg_answer(
        {"/query", std::string(SCHEME_CURRENT), std::string(PROCESSOR_SUBGROUP_GUID)});
    if (subgroup && parse_scheme_guid(subgroup->out)) {
        state.was_hidden = !names_guid(subgroup->out, MIN_CORES_SETTING_GUID);
    }
    return state;
}

}  // namespace

AppliedStep apply_core_parking_step(JournalList& journal) {
    // The old state is read before the first journal write, so that the
    // journal on disk can undo the change from the moment it is made.
    std::string unread;
    const CoreParking old = read_min_cores(unread);
    if (!old.old_min_percent) return step_failed(id, failed_label, unread);
    const std::string scheme = old.scheme.empty() ? std::string(SCHEME_CURRENT) : old.scheme;

    // The entry stays from here on, whatever follows: once a changing command
    // has started, only the undo can tell what it did, and it is safe to
    // repeat. A change the tool refused fails the step with the tool's text.
    JournalCutBack cut_back(journal);
    journal.entries.push_back(old);
    if (auto error = journal.write()) return step_failed(id, failed_label, *error);
    cut_back.keep();

    // Makes the setting visible, when it is known whether it was hidden (the
    // revert hides it again only then); its outcome does not matter here.
    if (old.was_hidden) {
        (void)run_powercfg_answer({"-attributes", std::string(PROCESSOR_SUBGROUP_GUID),
                                   std::string(MIN_CORES_SETTING_GUID), "-ATTRIB_HIDE"});
    }
    const auto set = run_powercfg({"-setacvalueindex", scheme, std::string(PROCESSOR_SUBGROUP_GUID),
                                   std::string(MIN_CORES_SETTING_GUID), "100"});
    if (!set) return step_failed(id, failed_label, set.error());
    if (const auto applied = run_powercfg({"-setactive", std::string(SCHEME_CURRENT)}); !applied) {
        return step_failed(id, failed_label, applied.error());
    }
    return step_ok(id, ok_label, "");
}

}  // namespace norvik::boost
