// winsim: one multi-call program. Called as tasklist, powercfg, sc, cmd,
// imdisk or PresentMon (by the file name it was started under, letter case
// and ".exe" ignored) it behaves as that tool on the machine named by
// NORVIK_MACHINE; called as winsim it manages machines.
#include "tools.hpp"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using norvik::winsim::Args;

std::string tool_name(const char* argv0) {
    std::string name = std::filesystem::path(argv0).filename().string();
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
    if (name == "cmd") return cmd_main;
    if (name == "imdisk") return imdisk_main;
    if (name == "presentmon") return presentmon_main;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    const Args args(argv + 1, argv + argc);
    const std::string name = tool_name(argc > 0 ? argv[0] : "winsim");
    const ToolMain tool = find_tool(name);
    if (tool == nullptr) return norvik::winsim::manager_main(args);

    auto machine = norvik::sim::Machine::from_env();
    if (!machine) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), machine.error().c_str());
        return 1;
    }
    std::fflush(stdout);
    const int exit_code = tool(*machine, args);
    std::fflush(stdout);
    machine->log_tool_run(name, args, exit_code);
    return exit_code;
}
