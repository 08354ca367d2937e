#include "boost_machine.hpp"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace norvik::boost::testing_support {

using nlohmann::json;

json power_state(const test::TestMachine& machine) {
    const json power = machine.machine().load("power.json");
    const json& setting = power["subgroups"][0]["settings"][0];
    json values = json::object();
    for (const json& scheme : power["schemes"]) {
        const json own = scheme.value("values", json::object()).value(setting["guid"].get<std::string>(), json::object());
        values[scheme["guid"].get<std::string>()] = own.value("ac", setting["ac"]);
    }
    return {{"active", power["active"]}, {"min_cores_ac", values}, {"min_cores_hidden", setting["hidden"]}};
}

json service_states(const test::TestMachine& machine) {
    const auto now = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                    std::chrono::system_clock::now().time_since_epoch())
                                                    .count());
    json states = json::object();
    const json config = machine.machine().load("services.json");
    for (const json& service : config["services"]) {
        std::string state = service["state"];
        if (now >= service["pending_until_ms"].get<std::uint64_t>()) {
            if (state == "STOP_PENDING") state = "STOPPED";
            if (state == "START_PENDING") state = "RUNNING";
        }
        states[service["name"].get<std::string>()] = state;
    }
    return states;
}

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

std::vector<std::string> tool_runs(const test::TestMachine& machine) {
    std::vector<std::string> runs;
    for (const json& entry : machine.tool_log()) {
        std::string line = entry["tool"];
        for (const json& arg : entry["args"]) line += " " + arg.get<std::string>();
        runs.push_back(line);
    }
    return runs;
}

void set_min_cores(const test::TestMachine& machine, unsigned value) {
    machine.machine().update("power.json", [&](json& power) { power["subgroups"][0]["settings"][0]["ac"] = value; });
}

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
    machine.winsim({"reg", "set", std::string(ifeo_key) + "\\" + exe + "\\PerfOptions", "CpuPriorityClass", type, value});
}

json journal_json(const test::TestMachine& machine) {
    const auto path = machine.data_dir() / "journal.json";
    if (!std::filesystem::exists(path)) return nullptr;
    return json::parse(test::read_file(path), nullptr, false);
}

json ok_json(const std::string& line) {
    if (!line.starts_with("ok ")) {
        ADD_FAILURE() << "not an ok answer: " << line;
        return nullptr;
    }
    return json::parse(line.substr(3));
}

}  // namespace norvik::boost::testing_support

extern char** environ;

namespace norvik::boost::testing_support {

PacedInvoke::PacedInvoke(const test::TestMachine& machine) {
    int in[2];
    int out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) {
        ADD_FAILURE() << "pipe failed";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&actions, fd);
    std::vector<std::string> env{"NORVIK_MACHINE=" + machine.root().string()};
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!std::string_view(*entry).starts_with("NORVIK_MACHINE=")) env.emplace_back(*entry);
    }
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = test::invoke_path().string();
    char* argv[] = {program.data(), nullptr};
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) {
        ADD_FAILURE() << "cannot start norvik-invoke";
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    to_child_ = in[1];
    from_child_ = out[0];
}

PacedInvoke::~PacedInvoke() {
    if (to_child_ >= 0) ::close(to_child_);
    if (from_child_ >= 0) ::close(from_child_);
    if (pid_ > 0) {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

std::string PacedInvoke::ask(const std::string& line) {
    send(line);
    return receive();
}

void PacedInvoke::send(const std::string& line) {
    const std::string text = line + "\n";
    if (::write(to_child_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        ADD_FAILURE() << "cannot write to norvik-invoke";
    }
}

std::string PacedInvoke::receive() {
    char buffer[4096];
    while (pending_.find('\n') == std::string::npos) {
        const ssize_t n = ::read(from_child_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ADD_FAILURE() << "norvik-invoke ended before answering";
            return {};
        }
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
    const std::size_t nl = pending_.find('\n');
    std::string answer = pending_.substr(0, nl);
    pending_.erase(0, nl + 1);
    return answer;
}

}  // namespace norvik::boost::testing_support
