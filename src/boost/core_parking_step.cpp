#include "boost/boost_constants.hpp"
#include "boost/boost_steps.hpp"
#include "boost/tool_adapters.hpp"

namespace norvik::boost {

namespace {

constexpr std::string_view id = "core_parking";
constexpr std::string_view ok_label = "All CPU cores unparked";
constexpr std::string_view failed_label = "Unpark CPU cores";

std::vector<std::string> setting_args(std::string_view option) {
    return {std::string(option), std::string(SCHEME_CURRENT), std::string(PROCESSOR_SUBGROUP_GUID),
            std::string(MIN_CORES_SETTING_GUID)};
}

// The AC value of the minimum-cores setting of the active scheme.
std::optional<std::uint32_t> read_min_cores() {
    const auto output = run_powercfg(setting_args("/query"));
    if (!output) return std::nullopt;
    return parse_ac_setting_index(*output);
}

}  // namespace

AppliedStep apply_core_parking_step(JournalList& journal) {
    // The old value is read before the first journal write, so that the
    // journal on disk can undo the change from the moment it is made.
    const std::optional<std::uint32_t> old = read_min_cores();

    const std::size_t length = journal.entries.size();
    journal.entries.push_back(CoreParking{old});
    if (auto error = journal.write()) {
        journal.cut_back(length);
        return step_failed(id, failed_label, *error);
    }
    auto fail = [&](std::string detail) {
        return step_failed(id, failed_label, journal.cut_back_and_write(length, std::move(detail)));
    };

    // Makes the setting visible; its outcome does not matter and is not undone.
    (void)run_powercfg({"-attributes", std::string(PROCESSOR_SUBGROUP_GUID),
                        std::string(MIN_CORES_SETTING_GUID), "-ATTRIB_HIDE"});
    auto set_args = setting_args("-setacvalueindex");
    set_args.emplace_back("100");
    if (const auto set = run_powercfg(set_args); !set) return fail(set.error());
    if (const auto applied = run_powercfg({"-setactive", std::string(SCHEME_CURRENT)}); !applied) {
        return fail(applied.error());
    }

    // The journal's last rewrite of the step, as for the priority step.
    if (auto error = journal.write()) return step_failed(id, failed_label, *error);
    return step_ok(id, ok_label, "");
}

}  // namespace norvik::boost
