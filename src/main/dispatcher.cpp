/*
 * Routes a page request by name to its handler through the `commands` table, which pairs each name
 * with the argument rules it needs and a function to run. invoke_handler looks the name up,
 * decodes each rule's key from the JSON argument object into an Args list in rule order, then runs
 * the handler inside one ToolRunScope and turns its CommandResult into a PageAnswer. Argument
 * failures are worded as type errors naming the kind found, the command and the key, and come back
 * as a failed answer. page_args decides beforehand whether a body is JSON or a raw bytes payload.
 */
#include "main/dispatcher.hpp"

#include "base/failure.hpp"
#include "boost/boost_commands.hpp"
#include "common/json_text.hpp"
#include "monitor/monitor_commands.hpp"
#include "platform/platform.hpp"
#include "setup/clean_cache.hpp"
#include "setup/preset_commands.hpp"
#include "setup/ramdisk_commands.hpp"
#include "setup/restore_setup_backups.hpp"
#include "setup/set_tweak.hpp"
#include "setup/setup_scan.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <span>
#include <variant>
#include <vector>

namespace norvik {
namespace {

using nlohmann::json;

template <class T>
using Decoded = std::expected<T, std::string>;

std::string json_string(std::string_view text) { return json_string_text(text); }

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Fixed notation gives the shortest text that reads back as the same double; 2.0 becomes "2" and
// then "2.0", 1e20 becomes "100000000000000000000.0". The 400-byte buffer holds the fixed text of
// the largest double, which has 309 digits. Non-finite values get no ".0".
std::string float_text(double number) {
    std::array<char, 400> buffer{};
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number,
                                   std::chars_format::fixed)
                         .ptr;
    std::string text(buffer.data(), end);
    if (std::isfinite(number) && text.find('.') == std::string::npos) text += ".0";
    return text;
}

// The kind of a JSON value as the argument reader names it in a type error.
std::string found_kind(const json& value) {
    switch (value.type()) {
    case json::value_t::null:
        return "null";
    case json::value_t::boolean:
        // Gives messages such as "invalid type: boolean `true`, expected a string".
        return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case json::value_t::number_integer:
        return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case json::value_t::number_unsigned:
        return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case json::value_t::number_float:
        return "floating point `" + float_text(value.get<double>()) + "`";
    case json::value_t::string:
        // The string appears in its quoted JSON form, with escapes.
        return "string " + json_string(value.get_ref<const std::string&>());
    case json::value_t::array:
        return "sequence";
    case json::value_t::object:
        return "map";
    case json::value_t::binary:
        return "byte array";
    // A discarded value falls through to "unit".
    case json::value_t::discarded:
        break;
    }
    return "unit";
}

std::string type_error(const json& value, std::string_view expected) {
    return "invalid type: " + found_kind(value) + ", expected " + std::string(expected);
}

enum class ArgKind { boolean, string, string_list };

struct ArgRule {
    std::string_view key;
    ArgKind kind;
};

using ArgValue = std::variant<bool, std::string, std::vector<std::string>>;

// The decoded arguments of one request, in the order of its row's rules.
class Args {
public:
    // Handlers read values by the position of their row's rule; `at` throws on an index past the
    // rules and std::get throws when the kind there differs, so a handler's index and accessor
    // must match its row.
    explicit Args(std::vector<ArgValue> values) : values_(std::move(values)) {}
    bool boolean(std::size_t index) const { return std::get<bool>(values_.at(index)); }
    const std::string& string(std::size_t index) const {
        return std::get<std::string>(values_.at(index));
    }
    const std::vector<std::string>& string_list(std::size_t index) const {
        return std::get<std::vector<std::string>>(values_.at(index));
    }

private:
    std::vector<ArgValue> values_;
};

struct Command {
    std::string_view name;
    std::span<const ArgRule> args;
    // A plain function pointer, so each handler in the table is a lambda with no captures.
    CommandResult (*run)(const Args&, const PageRequest&);
};

std::unexpected<std::string> arg_failure(std::string_view command, std::string_view key,
                                         const std::string& reason) {
    return std::unexpected("invalid args `" + std::string(key) + "` for command `" +
                           std::string(command) + "`: " + reason);
}

// On success the pointer points into `request.args` and is valid only while the request is. A
// bytes payload fails for every key, and a JSON value that is not an object is reported as missing
// the key.
Decoded<const json*> find_arg(std::string_view command, std::string_view key,
                              const PageRequest& request) {
    const auto* args = std::get_if<json>(&request.args);
    if (args == nullptr) {
        return arg_failure(command, key,
                           "command " + std::string(command) + " expected a value for key " +
                               std::string(key) + " but the IPC call used a bytes payload");
    }
    // Keys are matched exactly; members other than the rule keys are ignored.
    if (args->is_object()) {
        const auto found = args->find(std::string(key));
        if (found != args->end()) return &*found;
    }
    return arg_failure(command, key,
                       "command " + std::string(command) + " missing required key " +
                           std::string(key));
}

Decoded<ArgValue> decode_value(std::string_view command, std::string_view key, ArgKind kind,
                               const json& value) {
    switch (kind) {
    case ArgKind::boolean:
        if (!value.is_boolean()) return arg_failure(command, key, type_error(value, "a boolean"));
        return value.get<bool>();
    case ArgKind::string:
        if (!value.is_string()) return arg_failure(command, key, type_error(value, "a string"));
        return value.get<std::string>();
    case ArgKind::string_list: {
        // An empty array gives an empty list; the first element that is not a string fails the
        // whole list.
        if (!value.is_array()) return arg_failure(command, key, type_error(value, "a sequence"));
        std::vector<std::string> list;
        for (const json& element : value) {
            if (!element.is_string()) {
                return arg_failure(command, key, type_error(element, "a string"));
            }
            list.push_back(element.get<std::string>());
        }
        return list;
    }
    }
    // Reached only for a value outside the three enumerators.
    return arg_failure(command, key, "unknown argument kind");
}

// The arguments a row asks for, decoded in order; the first failure names the
// command and key.
Decoded<Args> decode_args(const Command& command, const PageRequest& request) {
    // A row with no rules never looks at `request.args`, so a bytes payload or a non-object body
    // is ignored for it.
    std::vector<ArgValue> values;
    for (const ArgRule& rule : command.args) {
        auto value = find_arg(command.name, rule.key, request);
        // Decoding stops at the first rule that fails; later keys are not checked.
        if (!value) return failure_of(value);
        auto decoded = decode_value(command.name, rule.key, rule.kind, **value);
        if (!decoded) return failure_of(decoded);
        values.push_back(std::move(*decoded));
    }
    return Args(std::move(values));
}

CommandResult run_monitor_start(const PageRequest& request) {
    // With no lookup, a lookup that always fails is passed on, so the one handed to monitor_start
    // can always be called and yields "resource folder not available" as its error.
    if (!request.resource_dir) {
        const ResourceDirLookup none = []() -> std::expected<std::filesystem::path, std::string> {
            return std::unexpected("resource folder not available");
        };
        return monitor::monitor_start(none);
    }
    return monitor::monitor_start(request.resource_dir);
}

// The rule arrays have static storage, so the spans in the table stay valid. Order matters:
// set_tweak reads "id" at index 0 and "on" at index 1.
constexpr ArgRule on_arg[] = {{"on", ArgKind::boolean}};
constexpr ArgRule tweak_args[] = {{"id", ArgKind::string}, {"on", ArgKind::boolean}};
constexpr ArgRule ids_arg[] = {{"ids", ArgKind::string_list}};
constexpr ArgRule id_arg[] = {{"id", ArgKind::string}};

// Every page command: its name, the arguments it reads and its handler.
constexpr Command commands[] = {
    {"boost_on", {}, [](const Args&, const PageRequest&) { return boost::boost_on(); }},
    {"boost_off", {}, [](const Args&, const PageRequest&) { return boost::boost_off(); }},
    {"boost_status", {}, [](const Args&, const PageRequest&) { return boost::boost_status(); }},
    {"set_auto_boost", on_arg,
     [](const Args& a, const PageRequest&) { return boost::set_auto_boost(a.boolean(0)); }},
    {"setup_scan", {}, [](const Args&, const PageRequest&) { return setup::setup_scan(); }},
    {"set_tweak", tweak_args,
     [](const Args& a, const PageRequest&) { return setup::set_tweak(a.string(0), a.boolean(1)); }},
    {"clean_cache", ids_arg,
     [](const Args& a, const PageRequest&) { return setup::clean_cache(a.string_list(0)); }},
    {"apply_preset", id_arg,
     [](const Args& a, const PageRequest&) { return setup::apply_preset(a.string(0)); }},
    {"apply_auto_budget", {},
     [](const Args&, const PageRequest&) { return setup::apply_auto_budget(); }},
    {"restore_setup_backups", {},
     [](const Args&, const PageRequest&) { return setup::restore_setup_backups(); }},
    {"ramdisk_status", {}, [](const Args&, const PageRequest&) { return setup::ramdisk_status(); }},
    {"ramdisk_enable", {}, [](const Args&, const PageRequest&) { return setup::ramdisk_enable(); }},
    {"ramdisk_disable", {},
     [](const Args&, const PageRequest&) { return setup::ramdisk_disable(); }},
    {"monitor_start", {}, [](const Args&, const PageRequest& r) { return run_monitor_start(r); }},
    {"monitor_stop", {}, [](const Args&, const PageRequest&) { return monitor::monitor_stop(); }},
    {"monitor_reset", {}, [](const Args&, const PageRequest&) { return monitor::monitor_reset(); }},
    {"monitor_stats", {}, [](const Args&, const PageRequest&) { return monitor::monitor_stats(); }},
};

// A linear, case-sensitive search; with two rows of one name, the first wins.
const Command* find_command(std::string_view name) {
    const auto found = std::ranges::find(commands, name, &Command::name);
    return found == std::end(commands) ? nullptr : &*found;
}

}  // namespace

PageArgs page_args(std::string_view body) {
    // An empty body also passes this test and becomes {}: "  \n" gives {}. Only the four JSON
    // white space characters count.
    if (std::all_of(body.begin(), body.end(), is_json_space)) return json::object();
    // With exceptions off, a syntax error gives a discarded value; "{bad" becomes bytes, while
    // "[1]" stays JSON and then fails as a missing key for commands with arguments.
    json value = json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (!value.is_discarded()) return value;
    return std::vector<std::uint8_t>(body.begin(), body.end());
}

PageAnswer page_answer(const CommandResult& result) {
    // The error text is sent as a quoted JSON string, not as JSON of its own.
    if (!result) return {false, json_string(result.error())};
    return {true, compact_json_text(*result)};
}

std::optional<PageAnswer> invoke_handler(const PageRequest& request) {
    const Command* command = find_command(request.name);
    // An unknown name returns nothing and runs no handler.
    if (command == nullptr) return std::nullopt;
    auto args = decode_args(*command, request);
    // Argument failures are answered before the scope exists, so no tool run starts for them.
    if (!args) return page_answer(command_failed(args.error()));
    // The scope lives until the handler returns and its answer is built.
    const platform::ToolRunScope tool_runs;  // one time limit per tool for the whole command
    return page_answer(command->run(*args, request));
}

std::string not_found_text(std::string_view name) {
    return "Command " + std::string(name) + " not found";
}

}  // namespace norvik
