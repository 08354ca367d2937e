// winsim: one multi-call program. Called as tasklist, powercfg, sc, cmd,
// imdisk or PresentMon (by the file name it was started under, letter case
// and ".exe" ignored) it behaves as that tool on the machine named by
// NORVIK_MACHINE; called as winsim it manages machines.
#include "caller_fault.hpp"
#include "command_line.hpp"
#include "program_line.hpp"
#include "tool_faults.hpp"
#include "tools.hpp"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

using norvik::winsim::Args;

std::string tool_name(const std::string& program) {
    std::string name = norvik::winsim::program_file_name(program);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name.size() > 4 && name.ends_with(".exe")) name.resize(name.size() - 4);
    return name;
}

using ToolMain = int (*)(const norvik::sim::Machine&, const Args&);

ToolMain find_tool(const std::string& name) {
    using namespace norvik::winsim;
    if (name == "tasklist") return tasklist_main;
    if (name == "powercfg") return powercfg_main;
    if (name == "sc") return sc_main;
    if (name == "imdisk") return imdisk_main;
    if (name == "presentmon") return presentmon_main;
    return nullptr;
}

int run_tool(const std::string& name, const std::string& line) {
    auto machine = norvik::sim::Machine::from_env();
    if (!machine) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), machine.error().c_str());
        return 1;
    }
    using norvik::winsim::CallerFault;
    const CallerFault fault = norvik::winsim::count_tool_run(*machine);
    if (fault == CallerFault::before) {
        norvik::winsim::kill_caller();
        return 1;
    }
    // The log holds the arguments as a C program would read them from the line.
    const Args args = norvik::winsim::split_arguments(line);
    std::fflush(stdout);
    const norvik::winsim::ToolFault tool_fault = norvik::winsim::tool_fault(*machine, name, args);
    const int exit_code = tool_fault.effect != norvik::winsim::ToolFault::Effect::none
                              ? norvik::winsim::act_on(tool_fault)
                          : name == "cmd" ? norvik::winsim::cmd_main(*machine, line)
                                          : find_tool(name)(*machine, args);
    std::fflush(stdout);
    machine->log_tool_run(name, args, exit_code);
    if (fault == CallerFault::after) norvik::winsim::kill_caller();
    return exit_code;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // The tools write their own line ends ("\r\n" where the real tool does).
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    const norvik::winsim::ProgramLine program = norvik::winsim::program_line(argc, argv);
    const std::string name = tool_name(program.program);
    if (name != "cmd" && find_tool(name) == nullptr)
        return norvik::winsim::manager_main(norvik::winsim::split_arguments(program.line));
    return run_tool(name, program.line);
}
