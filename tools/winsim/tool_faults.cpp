/*
 * Decides whether a tool run fails by a configured fault, then carries that fault out. tool_fault
 * reads faults.tool_faults from the machine settings and returns the first entry whose tool and
 * leading arguments match and whose counter says it is due. act_on then ends, kills or stalls the
 * run and gives the exit code. An empty result has effect none.
 */
#include "tool_faults.hpp"

#include "base/ascii_case.hpp"

#include <chrono>
#include <cstdio>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

namespace norvik::winsim {

namespace {

using nlohmann::json;

bool matches(const json& fault, const std::string& tool, const Args& args) {
    // The arguments match as a prefix: wanted ["/setactive"] matches ["/SETACTIVE", "x"] but not
    // an empty argument list.
    if (!fault.is_object() || fault.value("tool", std::string()) != tool) return false;
    const json wanted = fault.value("args", json::array());
    if (!wanted.is_array() || wanted.size() > args.size()) return false;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (!wanted[i].is_string() || !equals_ignoring_ascii_case(wanted[i].get<std::string>(), args[i])) return false;
    }
    return true;
}

// This match is one the fault acts on.
bool due(const sim::Machine& machine, const json& fault, std::size_t index) {
    const std::uint64_t match = machine.bump_counter("tool_fault_" + std::to_string(index));
    const std::uint64_t skip = fault.value("skip", std::uint64_t{0});
    // With skip 2 and times 1, counts 1 and 2 pass, count 3 acts, and count 4 and later pass; a
    // missing or non-unsigned times acts on every count past skip.
    if (match <= skip) return false;
    const auto times = fault.find("times");
    return times == fault.end() || !times->is_number_unsigned() || match <= skip + times->get<std::uint64_t>();
}

ToolFault::Effect effect_of(const json& fault) {
    const std::string effect = fault.value("effect", std::string());
    if (effect == "exit") return ToolFault::Effect::exit;
    if (effect == "killed") return ToolFault::Effect::killed;
    if (effect == "hang") return ToolFault::Effect::hang;
    return ToolFault::Effect::none;
}

}  // namespace

ToolFault tool_fault(const sim::Machine& machine, const std::string& tool, const Args& args) {
    const json settings = machine.settings();
    const auto faults = settings.find("faults");
    if (faults == settings.end() || !faults->is_object()) return {};
    const auto list = faults->find("tool_faults");
    if (list == faults->end() || !list->is_array()) return {};
    for (std::size_t i = 0; i < list->size(); ++i) {
        const json& fault = (*list)[i];
        // The counter is bumped only for runs that match, and a fault that is not due lets a later
        // entry act.
        if (!matches(fault, tool, args) || !due(machine, fault, i)) continue;
        return {effect_of(fault), fault.value("code", 1), fault.value("out", std::string())};
    }
    return {};
}

int act_on(const ToolFault& fault) {
    switch (fault.effect) {
        case ToolFault::Effect::none:
        case ToolFault::Effect::exit:
            break;
        case ToolFault::Effect::killed:
#ifdef _WIN32
            ::TerminateProcess(::GetCurrentProcess(), 1);
#else
            ::kill(::getpid(), SIGKILL);
#endif
            break;
        case ToolFault::Effect::hang:
            std::this_thread::sleep_for(std::chrono::minutes(10));
            break;
    }
    // out is also written after a hang ends, and the stored code is returned.
    std::fwrite(fault.out.data(), 1, fault.out.size(), stdout);
    return fault.code;
}

}  // namespace norvik::winsim
