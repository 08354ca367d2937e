/*
 * Holds the simulated powercfg state as one JSON config: an active GUID, a schemes array, and
 * subgroups whose settings carry a range, units, a hidden flag and default ac and dc indexes.
 * Schemes, subgroups and settings are found by GUID or alias in either letter case, and
 * SCHEME_CURRENT resolves through the active GUID. A setting's own ac and dc are the defaults. A
 * scheme may override them under values[setting guid], which setting_value reads first and
 * set_setting_value writes. stock_config gives the starting config with three schemes and one
 * subgroup holding one hidden setting.
 */
#include "powercfg_state.hpp"

#include "base/ascii_case.hpp"

#include "platform/sim/registry_store.hpp"

#include <cctype>
#include <string>

namespace norvik::winsim::power {

namespace {

using nlohmann::json;

json scheme(std::string_view guid, std::string_view name, std::string_view alias) {
    return {{"guid", guid}, {"name", name}, {"alias", alias}};
}

std::string text_of(const json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The element of `array` whose guid or alias equals `name`, either case.
json* find_named(json* array, std::string_view name) {
    // A null pointer or a non-array gives null; otherwise the first match in array order is
    // returned, and non-object elements are passed over.
    if (array == nullptr || !array->is_array()) return nullptr;
    for (json& element : *array) {
        if (!element.is_object()) continue;
        // An element without a guid or alias string compares as "", so an empty name matches the
        // first such element.
        if (equals_ignoring_ascii_case(text_of(element, "guid"), name) ||
            equals_ignoring_ascii_case(text_of(element, "alias"), name)) {
            return &element;
        }
    }
    return nullptr;
}

// Null when object is not an object or lacks the key, which find_named then treats as no array.
json* member(json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

}  // namespace

json stock_config() {
    // The min-cores setting starts hidden, with range 0 to 100 and both indexes at 100.
    json min_cores = {{"guid", min_cores_setting_guid},
                      {"name", "Processor performance core parking min cores"},
                      {"alias", "CPMINCORES"},
                      {"min", 0},
                      {"max", 100},
                      {"increment", 1},
                      {"units", "%"},
                      {"hidden", true},
                      {"ac", 100},
                      {"dc", 100}};
    json processor = {{"guid", processor_subgroup_guid},
                      {"name", "Processor power management"},
                      {"alias", "SUB_PROCESSOR"},
                      {"settings", json::array({min_cores})}};
    // Balanced is the active scheme at the start.
    return {{"active", balanced_guid},
            {"schemes", json::array({scheme(balanced_guid, "Balanced", "SCHEME_BALANCED"),
                                     scheme(high_performance_guid, "High performance", "SCHEME_MIN"),
                                     scheme(power_saver_guid, "Power saver", "SCHEME_MAX")})},
            {"subgroups", json::array({processor})}};
}

bool is_guid(std::string_view text) {
    // Only the bare 8-4-4-4-12 form: 36 characters, hyphens at 8, 13, 18 and 23, hex digits
    // elsewhere; a GUID in braces fails.
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
        const bool ok = hyphen_place ? text[i] == '-'
                                     : std::isxdigit(static_cast<unsigned char>(text[i])) != 0;
        if (!ok) return false;
    }
    return true;
}

json* find_scheme(json& config, std::string_view name) {
    // SCHEME_CURRENT, in any letter case, resolves through active, which may be a GUID or an
    // alias; an empty active gives null.
    if (equals_ignoring_ascii_case(name, "SCHEME_CURRENT")) {
        const std::string active = text_of(config, "active");
        return active.empty() ? nullptr : find_named(member(config, "schemes"), active);
    }
    return find_named(member(config, "schemes"), name);
}

json* find_subgroup(json& config, std::string_view name) {
    return find_named(member(config, "subgroups"), name);
}

json* find_setting(json& subgroup, std::string_view name) {
    return find_named(member(subgroup, "settings"), name);
}

namespace {

// 0 when object is not an object, the key is missing or the value is not an unsigned number.
std::uint32_t number_at(const json& object, const char* key) {
    if (!object.is_object()) return 0;
    const auto it = object.find(key);
    return it != object.end() && it->is_number_unsigned() ? it->get<std::uint32_t>() : 0;
}

}  // namespace

std::uint32_t setting_value(const json& scheme, const json& setting, const char* which) {
    const std::string guid = text_of(setting, "guid");
    // A scheme override counts only when it has the requested side: with values {guid: {"ac":
    // 50}}, AC reads 50 while DC falls back to the setting's own dc.
    if (scheme.is_object() && scheme.contains("values") && scheme["values"].is_object()) {
        const json& values = scheme["values"];
        const auto own = values.find(guid);
        if (own != values.end() && own->is_object() && own->contains(which)) return number_at(*own, which);
    }
    return number_at(setting, which);
}

void set_setting_value(json& scheme, const json& setting, const char* which, std::uint32_t value) {
    // operator[] creates values and the per-setting object when absent; a member of another type
    // is replaced by an empty object.
    json& values = scheme["values"];
    if (!values.is_object()) values = json::object();
    json& own = values[text_of(setting, "guid")];
    if (!own.is_object()) own = json::object();
    own[which] = value;
}

}  // namespace norvik::winsim::power
