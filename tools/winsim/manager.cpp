// `winsim [--machine DIR] COMMAND ...`: makes and changes simulated machines
// for tests and for the demo.
#include "manager.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace norvik::winsim {

namespace {

constexpr const char* usage_text =
    "usage: winsim [--machine DIR] COMMAND ...\n"
    "  init [--demo] [--admin] [--no-imdisk] DIR  make a machine in DIR\n"
    "  proc start IMAGE [--fps N] [--memory-kb N]  start a simulated process\n"
    "  proc stop IMAGE                             end every process of IMAGE\n"
    "  proc list                                   list the running processes\n"
    "  reg set KEY NAME TYPE VALUE...              write a value (KEY like HKCU\\Software\\X)\n"
    "  reg set KEY NAME TYPE --hex HEX             write a value of raw bytes\n"
    "  reg get KEY NAME                            print type, value and bytes of a value\n"
    "  reg delete KEY [NAME]                       delete a value, or a key with its subkeys\n"
    "  reg keys KEY                                list the subkeys of a key\n"
    "  state                                       print every state file as one JSON object\n"
    "  set NAME JSON                               set a member of machine.json (a.b: nested)\n"
    "  unset NAME                                  remove a member of machine.json\n"
    "The machine is DIR for init, else --machine DIR or NORVIK_MACHINE.\n"
    "Started as tasklist, powercfg, sc, cmd, imdisk or PresentMon, winsim is that tool.\n";

// Requires DIR/machine.json to be a regular file, then builds the Machine on the absolute form of
// DIR.
std::expected<sim::Machine, std::string> machine_at(const std::string& dir) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::path(dir) / "machine.json", ec)) {
        return std::unexpected("no simulated machine at " + dir);
    }
    return sim::Machine(std::filesystem::absolute(dir, ec));
}

}  // namespace

int usage() {
    std::fputs(usage_text, stderr);
    return exit_usage;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "winsim: %s\n", message.c_str());
    return exit_failed;
}

// Missing parent folders are made first. The stream is checked only after close, so a failure
// while flushing is reported too. An empty string means success.
std::string write_whole_file(const std::filesystem::path& path, const std::string& bytes) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return "cannot create " + path.parent_path().string() + ": " + ec.message();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) return "cannot write " + path.string();
    return {};
}

// --machine DIR is recognised only as the first two arguments; anywhere else it reaches the
// command as an ordinary argument.
int manager_main(const Args& all_args) {
    Args args = all_args;
    std::string machine_dir;
    if (args.size() >= 2 && args[0] == "--machine") {
        machine_dir = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) return usage();
    const std::string command = args[0];
    const Args rest(args.begin() + 1, args.end());
    // init runs before any machine is looked up, because it creates the machine folder itself.
    if (command == "init") return init_command(rest);

    using Command = int (*)(const sim::Machine&, const Args&);
    Command run = nullptr;
    if (command == "proc") run = proc_command;
    if (command == "reg") run = reg_command;
    if (command == "state") run = state_command;
    if (command == "set") run = set_command;
    if (command == "unset") run = unset_command;
    // An unknown command prints usage and returns exit_usage before any machine is looked up.
    if (run == nullptr) return usage();

    // An explicit --machine folder must already hold machine.json. Without one, the machine comes
    // from the environment.
    auto machine = machine_dir.empty() ? sim::Machine::from_env() : machine_at(machine_dir);
    if (!machine) return fail(machine.error());
    return run(*machine, rest);
}

}  // namespace norvik::winsim
