// `winsim init [--demo] [--admin] [--no-imdisk] DIR`: a new machine folder.
#include "drive_letter.hpp"
#include "manager.hpp"
#include "processes.hpp"

#include "win32_host.hpp"

#include "platform/sim/registry_store.hpp"

#include <array>
#include <utility>

namespace norvik::winsim {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr std::uint64_t gib = 1024ull * 1024 * 1024;

// Pairs the parsed switches with the single folder argument.
struct InitRequest {
    InitOptions options;
    fs::path dir;
};

// Switches may come before or after the folder, in any order. A second folder, an unknown dash
// argument or no folder at all fails the whole line, and the caller then prints usage.
std::optional<InitRequest> parse_init(const Args& args) {
    InitRequest request;
    for (const std::string& arg : args) {
        if (arg == "--demo") {
            request.options.demo = true;
        } else if (arg == "--admin") {
            request.options.admin = true;
        } else if (arg == "--no-imdisk") {
            request.options.imdisk = false;
        } else if (arg.starts_with("-") || !request.dir.empty()) {
            return std::nullopt;
        } else {
            request.dir = arg;
        }
    }
    if (request.dir.empty()) return std::nullopt;
    return request;
}

#ifndef _WIN32

// Every path in these settings is a host path under DIR/drives/C, so the environment values point
// into the machine folder. total_bytes is the limit that imdisk attach checks a disk size against.
json machine_settings(const fs::path& root, bool admin) {
    const fs::path c = root / "drives" / "C";
    const fs::path profile = c / "Users" / "me";
    const fs::path roaming = profile / "AppData" / "Roaming";
    const fs::path windows = c / "Windows";
    return {
        {"user", "me"},
        {"admin", admin},
        {"memory", {{"total_bytes", 16 * gib}, {"avail_bytes", 8 * gib}}},
        {"env",
         {{"APPDATA", roaming.string()},
          {"LOCALAPPDATA", (profile / "AppData" / "Local").string()},
          {"USERPROFILE", profile.string()},
          {"USERNAME", "me"},
          {"SystemRoot", windows.string()},
          {"Path", (windows / "System32").string() + ";" + windows.string()}}},
        {"known_folders",
         {{"roaming_app_data", roaming.string()}, {"documents", (profile / "Documents").string()}}},
        {"faults", json::object()},
    };
}

// Makes the folders the settings point to; the first failure stops the loop and is reported.
std::string make_folders(const fs::path& root) {
    const fs::path c = root / "drives" / "C";
    const std::array<fs::path, 4> folders{
        c / "Users" / "me" / "AppData" / "Roaming",
        c / "Users" / "me" / "AppData" / "Local",
        c / "Users" / "me" / "Documents",
        c / "Windows" / "System32",
    };
    for (const fs::path& folder : folders) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) return "cannot create " + folder.string() + ": " + ec.message();
    }
    return {};
}

// Every tool is a link to this very program, which acts by the name it is started under.
std::string link_tools(const sim::Machine& machine, bool with_imdisk) {
    std::error_code ec;
    // /proc/self/exe names this program's own file, so each tool link points at the binary that
    // ran init.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return "cannot find the winsim program: " + ec.message();
    std::vector<std::string> tools{"tasklist.exe", "powercfg.exe", "sc.exe", "cmd.exe"};
    if (with_imdisk) tools.emplace_back("imdisk.exe");
    for (const std::string& tool : tools) {
        const fs::path link = machine.system32() / tool;
        // create_symlink fails when a file of that name already exists. imdisk.exe is in the list
        // only when imdisk is wanted.
        fs::create_symlink(self, link, ec);
        if (ec) return "cannot link " + link.string() + ": " + ec.message();
    }
    return {};
}

#endif

// The registry, processes, counters and tool log of a new machine, empty.
std::string store_empty_state(const sim::Machine& machine, const fs::path& root) {
    // Each state file is written through the machine in turn, and the first failure stops the
    // loop. tools.log is then created empty as a plain file.
    for (const auto& [file, value] : {std::pair<const char*, json>{"registry.json", sim::empty_registry()},
                                      {processes_file, empty_processes()},
                                      {"counters.json", json::object()}}) {
        if (auto stored = machine.store(file, value); !stored) return std::string("cannot write ") + file + ": " + stored.error().text;
    }
    return write_whole_file(root / "tools.log", "");
}

// The demo game when asked for, then power plans, services, setup files and
// PresentMon's frame rates.
std::string seed_machine(const sim::Machine& machine, const InitOptions& options) {
    // A failed demo install stops seeding before anything else. The seed_ calls return nothing, so
    // they cannot stop the chain.
    if (options.demo) {
        if (std::string error = install_demo_fivem(machine); !error.empty()) return error;
    }
    seed_power(machine, options);
    seed_services(machine, options);
    seed_setup_fixtures(machine, options);
    seed_presentmon(machine, options);
    return {};
}

#ifdef _WIN32

// The user's folders, the registry and the tools are the system's own: the
// seeds write registry.json as here, which then goes into the real registry.
std::string make_machine(const fs::path& root, const InitOptions& options) {
    // Order matters here: machine.json and the empty state exist before the seeds write
    // registry.json. That file is then exported, drive letters are prepared, and registry.json is
    // removed. The first error stops the rest and leaves whatever was already made.
    std::error_code ec;
    fs::create_directories(root / "drives", ec);
    if (ec) return "cannot create " + (root / "drives").string() + ": " + ec.message();
    const sim::Machine machine(root);
    if (auto stored = machine.store("machine.json", host_machine_settings(options.admin)); !stored) {
        return "cannot write machine.json: " + stored.error().text;
    }
    if (std::string error = store_empty_state(machine, root); !error.empty()) return error;
    if (std::string error = install_host_tools(options.imdisk); !error.empty()) return error;
    if (std::string error = seed_machine(machine, options); !error.empty()) return error;
    if (std::string error = export_registry(machine.load("registry.json")); !error.empty()) return error;
    if (auto prepared = prepare_drive_letters(root / "drives"); !prepared) return prepared.error();
    // The copy of the registry served only to carry the seeds into the export, and is deleted
    // afterwards.
    fs::remove(root / "registry.json", ec);
    return {};
}

#else

// The folders come first, then settings, empty state, tool links and seeds. The first error stops
// the rest and leaves what was already made.
std::string make_machine(const fs::path& root, const InitOptions& options) {
    if (std::string error = make_folders(root); !error.empty()) return error;
    const sim::Machine machine(root);
    if (auto stored = machine.store("machine.json", machine_settings(root, options.admin)); !stored) {
        return "cannot write machine.json: " + stored.error().text;
    }
    if (std::string error = store_empty_state(machine, root); !error.empty()) return error;
    if (std::string error = link_tools(machine, options.imdisk); !error.empty()) return error;
    return seed_machine(machine, options);
}

#endif

}  // namespace

int init_command(const Args& args) {
    const std::optional<InitRequest> request = parse_init(args);
    if (!request) return usage();
    std::error_code ec;
    // lexically_normal resolves "." and ".." components without touching the disk.
    const fs::path root = fs::absolute(request->dir, ec).lexically_normal();
    if (ec) return fail("cannot use " + request->dir.string() + ": " + ec.message());
    // A folder that already holds machine.json is refused; an existing folder without one is
    // reused.
    if (fs::exists(root / "machine.json", ec)) {
        return fail(request->dir.string() + " already holds a machine");
    }
    // A trailing separator would end the machine's paths in "//".
    const fs::path clean = root.has_filename() ? root : root.parent_path();
    if (std::string error = make_machine(clean, request->options); !error.empty()) return fail(error);
    return 0;
}

}  // namespace norvik::winsim
