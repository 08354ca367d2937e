/*
 * Reads a test machine's power, service and registry state files into JSON that tests compare
 * before and after a boost, and edits those files or the machine's fault settings before a run.
 * The power helpers take the first setting of the first subgroup in power.json as the core-parking
 * minimum. Service snapshots settle pending states whose deadline has passed, so a comparison does
 * not depend on how long a run took. The remaining helpers flatten tools.log, read journal.json
 * and parse "ok" answer lines.
 */
#include "boost_machine.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace norvik::boost::testing_support {

using nlohmann::json;

// A scheme's own "ac" value for the setting wins; a scheme with no value of its own falls back to
// the setting's default "ac".
json power_state(const test::TestMachine& machine) {
    const json power = machine.machine().load("power.json");
    const json& setting = power["subgroups"][0]["settings"][0];
    json values = json::object();
    for (const json& scheme : power["schemes"]) {
        // value() with an empty object as its default lets a scheme without "values", or without
        // an entry for this setting, reach the default.
        const json own = scheme.value("values", json::object()).value(setting["guid"].get<std::string>(), json::object());
        values[scheme["guid"].get<std::string>()] = own.value("ac", setting["ac"]);
    }
    return {{"active", power["active"]}, {"min_cores_ac", values}, {"min_cores_hidden", setting["hidden"]}};
}

json service_states(const test::TestMachine& machine) {
    // Wall-clock milliseconds since the epoch, the same scale as each service's pending_until_ms.
    const auto now = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                    std::chrono::system_clock::now().time_since_epoch())
                                                    .count());
    json states = json::object();
    const json config = machine.machine().load("services.json");
    for (const json& service : config["services"]) {
        std::string state = service["state"];
        // Once the deadline has passed, a pending state reads as the state it was heading to.
        if (now >= service["pending_until_ms"].get<std::uint64_t>()) {
            if (state == "STOP_PENDING") state = "STOPPED";
            if (state == "START_PENDING") state = "RUNNING";
        }
        states[service["name"].get<std::string>()] = state;
    }
    return states;
}

// Walks down the path one name at a time. A missing level leaves next null, every later level then
// finds nothing, and the result is null. When two subkeys share a name, the last one wins.
json ifeo_tree(const test::TestMachine& machine) {
    json key = machine.machine().load("registry.json")["HKEY_LOCAL_MACHINE"];
    for (const char* name : {"SOFTWARE", "Microsoft", "Windows NT", "CurrentVersion", "Image File Execution Options"}) {
        json next;
        for (const json& sub : key["keys"]) {
            if (sub["name"] == name) next = sub;
        }
        key = next;
    }
    return key;
}

json boost_snapshot(const test::TestMachine& machine) {
    return {{"power", power_state(machine)}, {"services", service_states(machine)}, {"ifeo", ifeo_tree(machine)}};
}

// Rebuilds each logged run as the tool name followed by its arguments, separated by spaces, for
// example "sc stop BITS".
std::vector<std::string> tool_runs(const test::TestMachine& machine) {
    std::vector<std::string> runs;
    for (const json& entry : machine.tool_log()) {
        std::string line = entry["tool"];
        for (const json& arg : entry["args"]) line += " " + arg.get<std::string>();
        runs.push_back(line);
    }
    return runs;
}

// Sets only the setting's default, which schemes that carry their own value do not read.
void set_min_cores(const test::TestMachine& machine, unsigned value) {
    machine.machine().update("power.json", [&](json& power) { power["subgroups"][0]["settings"][0]["ac"] = value; });
}

// Writes the scheme's own value, creating "values" and the setting's entry when they are missing;
// a GUID that no scheme has changes nothing.
void set_min_cores_of(const test::TestMachine& machine, const std::string& scheme_guid, unsigned value) {
    machine.machine().update("power.json", [&](json& power) {
        const std::string setting = power["subgroups"][0]["settings"][0]["guid"];
        for (json& scheme : power["schemes"]) {
            if (scheme["guid"] == scheme_guid) scheme["values"][setting]["ac"] = value;
        }
    });
}

void set_service(const test::TestMachine& machine, const std::string& name, const json& changes) {
    machine.machine().update("services.json", [&](json& config) {
        for (json& service : config["services"]) {
            if (service["name"] == name) service.update(changes);
        }
    });
}

void set_priority_value(const test::TestMachine& machine, const std::string& exe, const std::string& type,
                        const std::string& value) {
    // Goes through the simulator's reg command, so the type and value text are parsed the same way
    // any other reg set is.
    machine.winsim({"reg", "set", std::string(ifeo_key) + "\\" + exe + "\\PerfOptions", "CpuPriorityClass", type, value});
}

json journal_json(const test::TestMachine& machine) {
    const auto path = machine.data_dir() / "journal.json";
    // A file that does not parse gives a discarded value instead of throwing, because exceptions
    // are turned off for this parse.
    if (!std::filesystem::exists(path)) return nullptr;
    return json::parse(test::read_file(path), nullptr, false);
}

void set_faults(const test::TestMachine& machine, const json& faults) {
    // Replaces the whole object, so passing an empty object clears every fault set before.
    machine.machine().update("machine.json", [&](json& settings) { settings["faults"] = faults; });
}

json ok_json(const std::string& line) {
    // Records a test failure but returns null instead of throwing, so the caller's remaining
    // checks still run.
    if (!line.starts_with("ok ")) {
        ADD_FAILURE() << "not an ok answer: " << line;
        return nullptr;
    }
    // Skips the three characters of "ok "; the rest must be JSON, or parse throws.
    return json::parse(line.substr(3));
}

}  // namespace norvik::boost::testing_support
