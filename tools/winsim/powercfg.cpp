// powercfg on the simulated machine, for the command lines the program uses:
// /getactivescheme, /setactive, /query, -attributes, -setacvalueindex,
// -setdcvalueindex and /list. Options start with "/" or "-" and ignore letter
// case. Errors go to standard output with exit code 1. No option needs an
// administrator here.
#include "powercfg_state.hpp"
#include "base/ascii_case.hpp"
#include "platform/sim/registry_store.hpp"
#include "tools.hpp"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace norvik::winsim {

namespace {

using nlohmann::json;

// These messages end in "\r\n" like console output on Windows and are printed to standard output.
constexpr const char* invalid_parameters = "Invalid Parameters -- try \"/?\" for help\r\n";
constexpr const char* does_not_exist =
    "The power scheme, subgroup or setting specified does not exist.\r\n";
constexpr const char* cannot_set_active =
    "Unable to set the active power scheme. The power scheme, subgroup or setting specified does "
    "not exist.\r\n";

// What one command produced: its exit code and its text for standard output; a default Outcome is
// success with no text.
struct Outcome {
    int exit_code = 0;
    std::string out;
};

Outcome fail(const char* text) { return {1, text}; }

// Empty when the key is missing or its value is not a string.
std::string text_of(const json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// 0 when the key is missing or its value is not an unsigned number.
std::uint32_t number_of(const json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number_unsigned() ? it->get<std::uint32_t>() : 0;
}

// Eight hex digits with a 0x prefix: 100 gives 0x00000064.
std::string hex8(std::uint32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08x", value);
    return buffer;
}

// "/Query" and "-QUERY" both give "query"; anything without a prefix, "".
std::string option_name(const std::string& arg) {
    // A lone "/" or "-" also gives "", which run treats as an unknown option.
    if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-')) return {};
    std::string name = arg.substr(1);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// Decimal, or hexadecimal after "0x".
std::optional<std::uint32_t> parse_value(const std::string& text) {
    // A bare "0x" has size 2, so it is read as decimal and fails on the 'x'.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    // At most ten digits keep value within 64 bits before the 32-bit check: ten hex digits can
    // reach 0xFFFFFFFFFF, which that check then refuses.
    if (digits.empty() || digits.size() > 10) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        const auto u = static_cast<unsigned char>(c);
        if (hex ? !std::isxdigit(u) : !std::isdigit(u)) return std::nullopt;
        // Reached only with a digit valid for the base, so tolower(u) - 'a' + 10 covers a to f.
        const int digit = std::isdigit(u) ? c - '0' : std::tolower(u) - 'a' + 10;
        value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
    }
    if (value > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// Gives e.g. "Power Scheme GUID: <guid>  (Balanced)", followed by a GUID Alias line when the
// element has a non-empty alias.
std::string guid_line(const char* label, const json& element, const char* indent) {
    std::string line = std::string(indent) + label + ": " + text_of(element, "guid") + "  (" +
                       text_of(element, "name") + ")\r\n";
    const std::string alias = text_of(element, "alias");
    if (!alias.empty()) line += std::string(indent) + "  GUID Alias: " + alias + "\r\n";
    return line;
}

// Range, step and units come from the setting; the current AC and DC indexes come from
// setting_value, which prefers the scheme's own value.
std::string setting_block(const json& scheme, const json& setting) {
    return guid_line("Power Setting GUID", setting, "    ") +
           "      Minimum Possible Setting:        " + hex8(number_of(setting, "min")) + "\r\n" +
           "      Maximum Possible Setting:        " + hex8(number_of(setting, "max")) + "\r\n" +
           "      Possible Settings increment:     " + hex8(number_of(setting, "increment")) + "\r\n" +
           "      Possible Settings units:         " + text_of(setting, "units") + "\r\n" +
           "    Current AC Power Setting Index: " + hex8(power::setting_value(scheme, setting, "ac")) + "\r\n" +
           "    Current DC Power Setting Index: " + hex8(power::setting_value(scheme, setting, "dc")) + "\r\n\r\n";
}

// A scheme given by GUID or alias; `missing` when a well-formed GUID names
// none, invalid parameters for anything else.
json* scheme_or_fail(json& config, const std::string& name, Outcome& failure,
                     const char* missing = does_not_exist) {
    // failure is written only when the scheme is not found; callers return it as soon as the
    // pointer is null.
    json* scheme = power::find_scheme(config, name);
    if (scheme == nullptr) failure = fail(power::is_guid(name) ? missing : invalid_parameters);
    return scheme;
}

// The setting named by args[first] (subgroup) and args[first + 1] (setting).
json* setting_or_fail(json& config, const Args& args, std::size_t first, Outcome& failure) {
    // Reads args[first] and args[first + 1], so callers check the argument count first; an unknown
    // subgroup fails the same way as an unknown setting.
    json* subgroup = power::find_subgroup(config, args[first]);
    json* setting = subgroup != nullptr ? power::find_setting(*subgroup, args[first + 1]) : nullptr;
    if (setting == nullptr) failure = fail(does_not_exist);
    return setting;
}

Outcome get_active_scheme(json& config) {
    // With no active GUID, or one that names no scheme, the command fails with does_not_exist.
    json* scheme = power::find_scheme(config, "SCHEME_CURRENT");
    if (scheme == nullptr) return fail(does_not_exist);
    return {0, "Power Scheme GUID: " + text_of(*scheme, "guid") + "  (" + text_of(*scheme, "name") +
                   ")\r\n"};
}

Outcome list_schemes(json& config) {
    std::string out = "\r\nExisting Power Schemes (* Active)\r\n-----------------------------------\r\n";
    const std::string active = text_of(config, "active");
    // The scheme whose GUID equals active, in either letter case, gets " *" after its name.
    for (const json& scheme : config.value("schemes", json::array())) {
        out += "Power Scheme GUID: " + text_of(scheme, "guid") + "  (" + text_of(scheme, "name") + ")";
        if (equals_ignoring_ascii_case(text_of(scheme, "guid"), active)) out += " *";
        out += "\r\n";
    }
    return {0, out};
}

Outcome set_active(json& config, const Args& args) {
    if (args.size() != 2) return fail(invalid_parameters);
    Outcome failure;
    json* scheme = scheme_or_fail(config, args[1], failure, cannot_set_active);
    if (scheme == nullptr) return failure;
    // The scheme's own GUID is stored, so choosing it by an alias such as SCHEME_MIN still stores
    // the GUID.
    config["active"] = text_of(*scheme, "guid");
    return {};
}

// /query [SCHEME [SUB [SETTING]]]: without a setting, the hidden ones are left out.
Outcome query(json& config, const Args& args) {
    // args[0] is the option itself, so args[1] is the scheme, args[2] the subgroup and args[3] the
    // setting.
    if (args.size() > 4) return fail(invalid_parameters);
    Outcome failure;
    json* scheme = scheme_or_fail(config, args.size() > 1 ? args[1] : "SCHEME_CURRENT", failure);
    if (scheme == nullptr) return failure;
    // An unknown subgroup fails before any output is built.
    if (args.size() > 2 && power::find_subgroup(config, args[2]) == nullptr) return fail(does_not_exist);
    std::string out = guid_line("Power Scheme GUID", *scheme, "");
    json& subgroups = config["subgroups"];
    if (!subgroups.is_array()) return {0, out};
    for (json& subgroup : subgroups) {
        // With a subgroup given, only the element find_subgroup returned is shown, matched by
        // address.
        if (args.size() > 2 && power::find_subgroup(config, args[2]) != &subgroup) continue;
        std::string settings;
        // A subgroup that is not an object or has no settings array is skipped, header included.
        if (!subgroup.is_object() || !subgroup.value("settings", json()).is_array()) continue;
        for (json& setting : subgroup["settings"]) {
            const bool named = args.size() > 3;
            if (named && power::find_setting(subgroup, args[3]) != &setting) continue;
            // A named setting is shown even when hidden; only the full listing leaves hidden ones
            // out.
            if (!named && setting.value("hidden", false)) continue;
            settings += setting_block(*scheme, setting);
        }
        // The named setting was not found in the chosen subgroup.
        if (args.size() > 3 && settings.empty()) return fail(does_not_exist);
        out += guid_line("Subgroup GUID", subgroup, "  ") + settings;
    }
    return {0, out};
}

// -attributes SUB SETTING -ATTRIB_HIDE | +ATTRIB_HIDE
Outcome attributes(json& config, const Args& args) {
    if (args.size() != 4) return fail(invalid_parameters);
    const std::string flag = args[3];
    // "+ATTRIB_HIDE" hides and "-ATTRIB_HIDE" shows, in any letter case; the flag sits on the
    // setting, so it holds for every scheme.
    const bool hide = equals_ignoring_ascii_case(flag, "+ATTRIB_HIDE");
    if (!hide && !equals_ignoring_ascii_case(flag, "-ATTRIB_HIDE")) return fail(invalid_parameters);
    Outcome failure;
    json* setting = setting_or_fail(config, args, 1, failure);
    if (setting == nullptr) return failure;
    (*setting)["hidden"] = hide;
    return {};
}

// -setacvalueindex / -setdcvalueindex SCHEME SUB SETTING VALUE: the value of
// that scheme only.
Outcome set_value_index(json& config, const Args& args, const char* which) {
    if (args.size() != 5) return fail(invalid_parameters);
    Outcome failure;
    json* scheme = scheme_or_fail(config, args[1], failure);
    if (scheme == nullptr) return failure;
    json* setting = setting_or_fail(config, args, 2, failure);
    if (setting == nullptr) return failure;
    const auto value = parse_value(args[4]);
    // The range is inclusive: with min 0 and max 100, 100 is stored and 101 fails.
    if (!value || *value < number_of(*setting, "min") || *value > number_of(*setting, "max")) {
        return fail(invalid_parameters);
    }
    // Only this scheme's override changes; the setting's defaults and the other schemes keep their
    // values.
    power::set_setting_value(*scheme, *setting, which, *value);
    return {};
}

Outcome run(json& config, const Args& args) {
    if (args.empty()) return fail(invalid_parameters);
    const std::string option = option_name(args[0]);
    if (option == "getactivescheme") return get_active_scheme(config);
    // "l", "s" and "q" are the short forms accepted here.
    if (option == "list" || option == "l") return list_schemes(config);
    if (option == "setactive" || option == "s") return set_active(config, args);
    if (option == "query" || option == "q") return query(config, args);
    if (option == "attributes") return attributes(config, args);
    if (option == "setacvalueindex") return set_value_index(config, args, "ac");
    if (option == "setdcvalueindex") return set_value_index(config, args, "dc");
    return fail(invalid_parameters);
}

}  // namespace

int powercfg_main(const sim::Machine& machine, const Args& args) {
    platform::Result<Outcome> outcome;
    try {
        // The config is loaded, used and written back within one update; a file that is not a JSON
        // object is first replaced by the stock config.
        outcome = machine.update(power::file, [&](json& config) {
            if (!config.is_object()) config = power::stock_config();
            return run(config, args);
        });
    } catch (const json::exception& error) {
        std::fprintf(stderr, "powercfg: unusable %s: %s\n", power::file, error.what());
        return 1;
    }
    if (!outcome) return state_write_failed("powercfg", power::file, outcome.error());
    // Failure text is printed here too, since errors go to standard output; the exit code comes
    // from the Outcome.
    std::fwrite(outcome->out.data(), 1, outcome->out.size(), stdout);
    return outcome->exit_code;
}

}  // namespace norvik::winsim
