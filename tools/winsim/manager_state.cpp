// `winsim state`, `winsim set NAME JSON`, `winsim unset NAME`: the whole
// machine for a look, and changes to machine.json. On Windows the registry
// of the state is the real one, under the keys the program uses.
#include "manager.hpp"
#include "win32_host.hpp"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace norvik::winsim {

namespace {

using nlohmann::json;

// Each pair is a member name in the `winsim state` output and the file loaded for it.
constexpr const char* state_files[][2] = {
    {"machine", "machine.json"},     {"registry", "registry.json"}, {"power", "power.json"},
    {"services", "services.json"},   {"processes", "processes.json"}, {"counters", "counters.json"},
    {"ramdisks", "ramdisks.json"},
};

// tools.log, one entry per line; a line that is not JSON is kept as text.
json tool_log(const sim::Machine& machine) {
    json entries = json::array();
    // A missing tools.log leaves the stream failed, so the result is an empty array.
    std::ifstream in(machine.root() / "tools.log", std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        // Parsing without exceptions marks bad input as discarded instead of throwing; such a line
        // is kept as a JSON string.
        json entry = json::parse(line, nullptr, false);
        entries.push_back(entry.is_discarded() ? json(line) : entry);
    }
    return entries;
}

std::vector<std::string> member_path(const std::string& name) {
    std::vector<std::string> pieces;
    // Splits on '.': "faults.kill_at_tool_run" gives {"faults", "kill_at_tool_run"}, and "a..b"
    // gives an empty middle piece.
    std::stringstream in(name);
    std::string piece;
    while (std::getline(in, piece, '.')) pieces.push_back(piece);
    return pieces;
}

// An empty name or any empty piece makes the path unusable, and the command answers with usage().
bool valid_path(const std::vector<std::string>& path) {
    if (path.empty()) return false;
    for (const std::string& piece : path) {
        if (piece.empty()) return false;
    }
    return true;
}

}  // namespace

int state_command(const sim::Machine& machine, const Args& args) {
    if (!args.empty()) return usage();
    json state = json::object();
    {
        // The machine lock is held for all the reads below, so they are taken together as one
        // snapshot of the state.
        sim::MachineLock lock(machine);
        for (const auto& [member, file] : state_files) state[member] = machine.load(file);
        state["tools_log"] = tool_log(machine);
#ifdef _WIN32
        // On Windows the registry member is replaced by the host registry, and junctions.json is
        // added.
        state["registry"] = host_registry_state();
        state["junctions"] = machine.load("junctions.json");
#endif
    }
    // Invalid UTF-8 in any string is replaced instead of making dump throw.
    const std::string text = state.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

// NAME may be nested ("faults.kill_at_tool_run"); missing objects are made.
int set_command(const sim::Machine& machine, const Args& args) {
    if (args.size() != 2) return usage();
    const std::vector<std::string> path = member_path(args[0]);
    if (!valid_path(path)) return usage();
    // VALUE must be JSON text such as 5, true, "\"text\"" or {"a":1}; a bare word fails.
    const json value = json::parse(args[1], nullptr, false);
    if (value.is_discarded()) return fail("not JSON: " + args[1]);
    const auto stored = machine.update("machine.json", [&](json& settings) {
        json* node = &settings;
        for (const std::string& piece : path) {
            // Anything in the way that is not an object, the root included, is replaced: setting
            // faults.x to 1 when faults is 5 leaves faults as {"x":1}.
            if (!node->is_object()) *node = json::object();
            node = &(*node)[piece];
        }
        *node = value;
    });
    if (!stored) return state_write_failed("winsim", "machine.json", stored.error());
    return 0;
}

int unset_command(const sim::Machine& machine, const Args& args) {
    if (args.size() != 1) return usage();
    const std::vector<std::string> path = member_path(args[0]);
    if (!valid_path(path)) return usage();
    const auto removed = machine.update("machine.json", [&](json& settings) {
        json* node = &settings;
        // Walks every piece but the last without creating anything; a missing or non-object step
        // means there is nothing to remove.
        for (std::size_t i = 0; i + 1 < path.size(); ++i) {
            if (!node->is_object() || !node->contains(path[i])) return false;
            node = &(*node)[path[i]];
        }
        // erase returns the count of removed members, 0 when the last name is absent.
        return node->is_object() && node->erase(path.back()) > 0;
    });
    if (!removed) return state_write_failed("winsim", "machine.json", removed.error());
    if (!*removed) return fail("machine.json has no " + args[0]);
    return 0;
}

}  // namespace norvik::winsim
