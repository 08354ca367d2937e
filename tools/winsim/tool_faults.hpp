#pragma once
// Tool faults of machine.json, for tests of callers that must survive a tool
// that refuses, dies or hangs:
//   {"faults": {"tool_faults": [{"tool": "powercfg", "args": ["/setactive"],
//     "skip": 0, "times": 1, "effect": "exit" | "killed" | "hang",
//     "code": 1, "out": "text"}]}}
// A fault matches the runs of `tool` whose arguments begin with `args`
// (letter case ignored); after the first `skip` matching runs, the next
// `times` of them (every one when `times` is absent) fail instead of running:
// "exit" prints `out` and ends with `code`, "killed" ends the tool as a kill
// would, "hang" sleeps for ten minutes. Matches are counted in counters.json
// as "tool_fault_<index>".

#include "tools.hpp"

#include <string>

namespace norvik::winsim {

struct ToolFault {
    enum class Effect { none, exit, killed, hang };
    Effect effect = Effect::none;
    int code = 1;
    std::string out;
};

ToolFault tool_fault(const sim::Machine& machine, const std::string& tool, const Args& args);

// Carries the fault out; the exit code for "exit" (the others do not return
// in time, or at all).
int act_on(const ToolFault& fault);

}  // namespace norvik::winsim
