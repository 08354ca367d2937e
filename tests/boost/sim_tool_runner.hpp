#pragma once
// Runs one of a test machine's tools from its System32, as the program does.

#include "../support/test_machine.hpp"

#include <string>
#include <vector>

namespace norvik::boost::testing_support {

inline test::ProgramRun run_machine_tool(const test::TestMachine& machine, const std::string& tool,
                                         const std::vector<std::string>& args) {
    return test::run_program(machine.machine().system32() / (tool + ".exe"), args,
                             {{"NORVIK_MACHINE", machine.root().string()}});
}

}  // namespace norvik::boost::testing_support
