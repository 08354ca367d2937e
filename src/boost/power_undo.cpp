#include "boost/power_undo.hpp"

#include "boost/boost_constants.hpp"
#include "boost/power_plan_names.hpp"
#include "boost/tool_adapters.hpp"
#include "boost/tool_output_parsers.hpp"

#include <algorithm>
#include <cctype>

namespace norvik::boost {

namespace {

// A powercfg run that did not do what was asked: why, and whether the tool
// ran to its end and refused (only then can a missing scheme be the cause).
struct PowerFailure {
    std::string text;
    bool refused = false;
};

std::optional<PowerFailure> powercfg_failure(const std::vector<std::string>& args) {
    const auto run = run_powercfg_answer(args);
    if (!run) return PowerFailure{run.error(), false};
    if (run->exit_code == 0) return std::nullopt;
    const std::string out = one_line(run->out);
    return PowerFailure{out.empty() ? "exit code " + std::to_string(run->exit_code) : out, true};
}

// `powercfg /list` as it answered with 0, asked only once the tool ran and
// refused a change of a named scheme (only then can a missing scheme be the
// cause); absent otherwise.
std::optional<std::string> listing_after(const PowerFailure& failure, const std::string& guid) {
    if (!failure.refused || guid.empty() || guid == SCHEME_CURRENT) return std::nullopt;
    const auto list = run_powercfg_answer({"/list"});
    if (!list || list->exit_code != 0) return std::nullopt;
    return list->out;
}

// Proven gone: the listing names schemes, and not this one.
bool scheme_gone(const std::optional<std::string>& listing, const std::string& guid) {
    if (!listing) return false;
    const std::vector<std::string> listed = parse_guids(*listing);
    std::string wanted = guid;
    std::ranges::transform(wanted, wanted.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return !listed.empty() && std::ranges::find(listed, wanted) == listed.end();
}

constexpr std::string_view kept_note = ", kept for the next try: ";

// The minimum back in its scheme, and made effective; lines without the
// step's prefix.
Undo undo_min_cores(const CoreParking& entry, std::uint32_t percent) {
    const std::string scheme = entry.scheme.empty() ? std::string(SCHEME_CURRENT) : entry.scheme;
    const std::string what = "minimum of " + std::to_string(percent) + " % not yet restored" + std::string(kept_note);
    if (auto failure = powercfg_failure({"-setacvalueindex", scheme, std::string(PROCESSOR_SUBGROUP_GUID),
                                         std::string(MIN_CORES_SETTING_GUID), std::to_string(percent)})) {
        if (scheme_gone(listing_after(*failure, scheme), scheme)) {
            return {true, "scheme " + scheme + " no longer exists: " + failure->text};
        }
        return undo_kept(what + failure->text);
    }
    if (auto failure = powercfg_failure({"-setactive", std::string(SCHEME_CURRENT)})) {
        return undo_kept(what + failure->text);
    }
    return undo_done();
}

Undo hide_again() {
    if (auto failure = powercfg_failure({"-attributes", std::string(PROCESSOR_SUBGROUP_GUID),
                                         std::string(MIN_CORES_SETTING_GUID), "+ATTRIB_HIDE"})) {
        return undo_kept("setting not yet hidden again" + std::string(kept_note) + failure->text);
    }
    return undo_done();
}

}  // namespace

Undo undo_power_plan(const PowerPlan& entry) {
    const auto failure = powercfg_failure({"/setactive", entry.old_guid});
    if (!failure) return undo_done();
    const auto listing = listing_after(*failure, entry.old_guid);
    if (scheme_gone(listing, entry.old_guid)) {
        return {true, "power plan: " + entry.old_guid + " no longer exists: " + failure->text};
    }
    return undo_kept("power plan: not yet back to " + plan_title(entry.old_guid, listing) + std::string(kept_note) +
                     failure->text);
}

// The whole entry is kept while either part is not done; both parts are
// safe to repeat.
Undo undo_core_parking(const CoreParking& entry) {
    Undo value = entry.old_min_percent ? undo_min_cores(entry, *entry.old_min_percent) : undo_done();
    const Undo hide = entry.was_hidden.value_or(false) ? hide_again() : undo_done();
    std::optional<std::string> line = value.line;
    if (hide.line) line = line ? *line + "; " + *hide.line : *hide.line;
    if (line) line = "core parking: " + *line;
    return {value.done && hide.done, line};
}

}  // namespace norvik::boost
