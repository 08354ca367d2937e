#include "main/dispatcher.hpp"

#include "boost/boost_commands.hpp"
#include "main/json_text.hpp"
#include "monitor/monitor_commands.hpp"
#include "setup/setup_commands.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <span>

namespace norvik {
namespace {

using nlohmann::json;

template <class T>
using Decoded = std::expected<T, std::string>;

std::string json_string(std::string_view text) { return json_string_text(text); }

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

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
        return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case json::value_t::number_integer:
        return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case json::value_t::number_unsigned:
        return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case json::value_t::number_float:
        return "floating point `" + float_text(value.get<double>()) + "`";
    case json::value_t::string:
        return "string " + json_string(value.get_ref<const std::string&>());
    case json::value_t::array:
        return "sequence";
    case json::value_t::object:
        return "map";
    case json::value_t::binary:
        return "byte array";
    case json::value_t::discarded:
        break;
    }
    return "unit";
}

std::string type_error(const json& value, std::string_view expected) {
    return "invalid type: " + found_kind(value) + ", expected " + std::string(expected);
}

// Reads the arguments of one command, naming the command and key in every
// failure text.
class ArgReader {
public:
    ArgReader(std::string_view command, const PageRequest& request)
        : command_(command), request_(request) {}

    Decoded<bool> boolean(std::string_view key) const {
        auto value = lookup(key);
        if (!value) return std::unexpected(value.error());
        if (!(*value)->is_boolean()) return fail(key, type_error(**value, "a boolean"));
        return (*value)->get<bool>();
    }

    Decoded<std::string> string(std::string_view key) const {
        auto value = lookup(key);
        if (!value) return std::unexpected(value.error());
        if (!(*value)->is_string()) return fail(key, type_error(**value, "a string"));
        return (*value)->get<std::string>();
    }

    Decoded<std::vector<std::string>> string_list(std::string_view key) const {
        auto value = lookup(key);
        if (!value) return std::unexpected(value.error());
        if (!(*value)->is_array()) return fail(key, type_error(**value, "a sequence"));
        std::vector<std::string> list;
        for (const json& element : **value) {
            if (!element.is_string()) return fail(key, type_error(element, "a string"));
            list.push_back(element.get<std::string>());
        }
        return list;
    }

private:
    std::unexpected<std::string> fail(std::string_view key, const std::string& reason) const {
        return std::unexpected("invalid args `" + std::string(key) + "` for command `" +
                               std::string(command_) + "`: " + reason);
    }

    Decoded<const json*> lookup(std::string_view key) const {
        const auto* args = std::get_if<json>(&request_.args);
        if (args == nullptr) {
            return fail(key, "command " + std::string(command_) + " expected a value for key " +
                                 std::string(key) + " but the IPC call used a bytes payload");
        }
        if (args->is_object()) {
            const auto found = args->find(std::string(key));
            if (found != args->end()) return &*found;
        }
        return fail(key, "command " + std::string(command_) + " missing required key " +
                             std::string(key));
    }

    std::string_view command_;
    const PageRequest& request_;
};

// ---- the rows of the command table -------------------------------------------

CommandResult run_boost_on(const PageRequest&) { return boost::boost_on(); }
CommandResult run_boost_off(const PageRequest&) { return boost::boost_off(); }
CommandResult run_boost_status(const PageRequest&) { return boost::boost_status(); }

CommandResult run_set_auto_boost(const PageRequest& request) {
    const ArgReader args("set_auto_boost", request);
    auto on = args.boolean("on");
    if (!on) return command_failed(on.error());
    return boost::set_auto_boost(*on);
}

CommandResult run_setup_scan(const PageRequest&) { return setup::setup_scan(); }

CommandResult run_set_tweak(const PageRequest& request) {
    const ArgReader args("set_tweak", request);
    auto id = args.string("id");
    if (!id) return command_failed(id.error());
    auto on = args.boolean("on");
    if (!on) return command_failed(on.error());
    return setup::set_tweak(*id, *on);
}

CommandResult run_clean_cache(const PageRequest& request) {
    const ArgReader args("clean_cache", request);
    auto ids = args.string_list("ids");
    if (!ids) return command_failed(ids.error());
    return setup::clean_cache(*ids);
}

CommandResult run_apply_preset(const PageRequest& request) {
    const ArgReader args("apply_preset", request);
    auto id = args.string("id");
    if (!id) return command_failed(id.error());
    return setup::apply_preset(*id);
}

CommandResult run_apply_auto_budget(const PageRequest&) { return setup::apply_auto_budget(); }
CommandResult run_restore_setup_backups(const PageRequest&) {
    return setup::restore_setup_backups();
}
CommandResult run_ramdisk_status(const PageRequest&) { return setup::ramdisk_status(); }
CommandResult run_ramdisk_enable(const PageRequest&) { return setup::ramdisk_enable(); }
CommandResult run_ramdisk_disable(const PageRequest&) { return setup::ramdisk_disable(); }

CommandResult run_monitor_start(const PageRequest& request) {
    if (!request.resource_dir) {
        const ResourceDirLookup none = []() -> std::expected<std::filesystem::path, std::string> {
            return std::unexpected("resource folder not available");
        };
        return monitor::monitor_start(none);
    }
    return monitor::monitor_start(request.resource_dir);
}

CommandResult run_monitor_stop(const PageRequest&) { return monitor::monitor_stop(); }
CommandResult run_monitor_reset(const PageRequest&) { return monitor::monitor_reset(); }
CommandResult run_monitor_stats(const PageRequest&) { return monitor::monitor_stats(); }

struct Command {
    std::string_view name;
    CommandResult (*run)(const PageRequest&);
};

// The commands whose names have `length` bytes, in the order they are compared.
std::span<const Command> commands_of_length(std::size_t length) {
    static constexpr Command length8[] = {{"boost_on", run_boost_on}};
    static constexpr Command length9[] = {{"set_tweak", run_set_tweak},
                                          {"boost_off", run_boost_off}};
    static constexpr Command length10[] = {{"setup_scan", run_setup_scan}};
    static constexpr Command length11[] = {{"clean_cache", run_clean_cache}};
    static constexpr Command length12[] = {{"apply_preset", run_apply_preset},
                                           {"boost_status", run_boost_status},
                                           {"monitor_stop", run_monitor_stop}};
    static constexpr Command length13[] = {{"monitor_start", run_monitor_start},
                                           {"monitor_reset", run_monitor_reset},
                                           {"monitor_stats", run_monitor_stats}};
    static constexpr Command length14[] = {{"ramdisk_status", run_ramdisk_status},
                                           {"ramdisk_enable", run_ramdisk_enable},
                                           {"set_auto_boost", run_set_auto_boost}};
    static constexpr Command length15[] = {{"ramdisk_disable", run_ramdisk_disable}};
    static constexpr Command length17[] = {{"apply_auto_budget", run_apply_auto_budget}};
    static constexpr Command length21[] = {{"restore_setup_backups", run_restore_setup_backups}};
    switch (length) {
    case 8: return length8;
    case 9: return length9;
    case 10: return length10;
    case 11: return length11;
    case 12: return length12;
    case 13: return length13;
    case 14: return length14;
    case 15: return length15;
    case 17: return length17;
    case 21: return length21;
    default: return {};
    }
}

const Command* find_command(std::string_view name) {
    for (const Command& command : commands_of_length(name.size())) {
        if (command.name == name) return &command;
    }
    return nullptr;
}

}  // namespace

PageArgs page_args(std::string_view body) {
    if (std::all_of(body.begin(), body.end(), is_json_space)) return json::object();
    json value = json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (!value.is_discarded()) return value;
    return std::vector<std::uint8_t>(body.begin(), body.end());
}

PageAnswer page_answer(const CommandResult& result) {
    if (!result) return {false, json_string(result.error())};
    return {true, compact_json_text(*result)};
}

std::optional<PageAnswer> invoke_handler(const PageRequest& request) {
    const Command* command = find_command(request.name);
    if (command == nullptr) return std::nullopt;
    return page_answer(command->run(request));
}

std::string not_found_text(std::string_view name) {
    return "Command " + std::string(name) + " not found";
}

}  // namespace norvik
