/*
 * Helpers shared by the setup tests. They run norvik-invoke commands on a TestMachine and turn
 * each printed line into an Answer, and they find the demo machine's FiveM and CitizenFX files
 * from the simulated environment. They also read and build backup manifests, set simulated faults,
 * and run norvik-invoke under another user's ids. invoke checks that one answer came back per
 * NAME/JSON pair, so callers can index the result directly. When the tests run as root,
 * share_with_everybody must run before invoke_unprivileged, because invoke_unprivileged starts the
 * copy in the bin folder that only copy_programs creates.
 */
#include "setup_fixture.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

namespace norvik::setup {

// gtest finds these overloads by argument-dependent lookup, so they live in the entry types' own
// namespace and not in the test namespace. Each one prints the entry's stored text in quotes.
void PrintTo(const BackupCopy& entry, std::ostream* out) { *out << '"' << stored_text(entry) << '"'; }
void PrintTo(const CreatedFile& entry, std::ostream* out) { *out << '"' << stored_text(entry) << '"'; }
void PrintTo(const CreatedFolder& entry, std::ostream* out) { *out << '"' << stored_text(entry) << '"'; }

}  // namespace norvik::setup

namespace norvik::setup::test {

namespace fs = std::filesystem;

Answer parse_answer(const std::string& line) {
    Answer answer;
    answer.line = line;
    // The "ok " prefix is 3 characters and "err " is 4, so substr keeps only the JSON. For
    // example, "ok null" gives ok true with a null value.
    if (line.starts_with("ok ")) {
        answer.ok = true;
        answer.value = OrderedJson::parse(line.substr(3));
    } else if (line.starts_with("err ")) {
        answer.value = OrderedJson::parse(line.substr(4));
    } else {
        // A line with neither prefix records a non-fatal failure and still returns an Answer with
        // ok false and a null value, so the test goes on.
        ADD_FAILURE() << "not an answer line: " << line;
    }
    return answer;
}

std::vector<Answer> invoke(const TestMachine& machine, const std::vector<std::string>& args) {
    std::vector<Answer> answers;
    for (const std::string& line : machine.invoke(args)) answers.push_back(parse_answer(line));
    // Each command is a NAME and JSON pair and yields one answer line. A leading "--setup-hook"
    // yields none, so it is not counted. For example, {"--setup-hook","x","{}"} gives 3 - 1 = 2
    // arguments, and 1 answer is expected.
    EXPECT_EQ(answers.size() * 2, args.size() - (!args.empty() && args[0] == "--setup-hook" ? 1 : 0));
    return answers;
}

Answer invoke_one(const TestMachine& machine, const std::string& name, const std::string& json) {
    const std::vector<Answer> answers = invoke(machine, {name, json});
    // If no line came back, a default Answer (ok false) is returned rather than reading front() of
    // an empty vector. The size check in invoke has already failed the test.
    return answers.empty() ? Answer{} : answers.front();
}

DemoPaths demo_paths(const TestMachine& machine) {
    const nlohmann::json settings = machine.machine().settings();
    // LOCALAPPDATA and APPDATA come from the simulated machine's settings, not from the host's
    // environment, so the paths point inside the machine's root.
    const fs::path local = settings["env"]["LOCALAPPDATA"].get<std::string>();
    const fs::path roaming = settings["env"]["APPDATA"].get<std::string>();
    DemoPaths paths;
    paths.fivem_dir = local / "FiveM";
    paths.app_dir = paths.fivem_dir / "FiveM.app";
    paths.citizenfx = roaming / "CitizenFX";
    paths.settings_xml = paths.citizenfx / "gta5_settings.xml";
    paths.fivem_cfg = paths.citizenfx / "fivem.cfg";
    return paths;
}

BackupManifest listed(const fs::path& folder) {
    const auto read = read_manifest(folder);
    // If the manifest cannot be read, the test fails and an empty manifest is returned. Callers
    // then get a failed comparison instead of dereferencing a missing value.
    EXPECT_TRUE(read.has_value()) << read.error();
    if (!read) return {};
    // A manifest that parsed but reports damage also fails the test, though the part that was read
    // is still returned.
    EXPECT_FALSE(read->damaged.has_value()) << *read->damaged;
    return read->manifest;
}

BackupManifest copies(std::initializer_list<std::pair<std::string, std::string>> entries) {
    BackupManifest manifest;
    // insert_or_assign means that when a path is listed twice, the later copy name wins.
    for (const auto& [path, copy] : entries) manifest.insert_or_assign(path, BackupCopy{copy});
    return manifest;
}

void set_faults(const TestMachine& machine, const nlohmann::json& faults) {
    // The whole "faults" value is replaced, so faults set by an earlier call are dropped, not
    // merged.
    machine.machine().update("machine.json", [&](nlohmann::json& settings) { settings["faults"] = faults; });
}

namespace {

// Copies of the programs that the user nobody can surely start, whatever
// folder the build lies in.
fs::path unprivileged_bin(const TestMachine& machine) { return machine.root().parent_path() / "bin"; }

void copy_programs(const TestMachine& machine) {
    const fs::path bin = unprivileged_bin(machine);
    fs::create_directories(bin);
    // overwrite_existing lets a second call in the same run replace the earlier copies instead of
    // throwing.
    fs::copy_file(norvik::test::invoke_path(), bin / "norvik-invoke", fs::copy_options::overwrite_existing);
    fs::copy_file(norvik::test::winsim_path(), bin / "winsim", fs::copy_options::overwrite_existing);
    // The machine's tools are links to winsim: point them at the copy.
    for (const fs::directory_entry& tool : fs::directory_iterator(machine.machine().system32())) {
        // Only links are re-pointed, and each one is removed first because create_symlink fails
        // when the path already exists.
        if (!tool.is_symlink()) continue;
        fs::remove(tool.path());
        fs::create_symlink(bin / "winsim", tool.path());
    }
}

}  // namespace

void share_with_everybody(const TestMachine& machine) {
    // A non-root user is already held back by file permissions, so nothing is copied or opened up.
    if (::geteuid() != 0) return;
    copy_programs(machine);
    std::error_code ec;
    const fs::path top = machine.root().parent_path();
    // The top folder itself is opened first, so the other user can pass through it to everything
    // below.
    fs::permissions(top, fs::perms::all, fs::perm_options::add, ec);
    // The walk stops quietly at the first error the iterator itself reports.
    for (auto it = fs::recursive_directory_iterator(top, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        std::error_code ignored;
        // Links are skipped because fs::permissions follows them by default and would change their
        // targets. Each file's own error is ignored, so one failure does not stop the rest.
        if (!it->is_symlink(ignored)) fs::permissions(it->path(), fs::perms::all, fs::perm_options::add, ignored);
    }
}

ProgramRun invoke_unprivileged(const TestMachine& machine, const std::vector<std::string>& args) {
    // The child finds the same simulated machine through this variable.
    const std::map<std::string, std::string> env{{sim::machine_env, machine.root().string()}};
    if (::geteuid() != 0) return norvik::test::run_program(norvik::test::invoke_path(), args, env);
    // setpriv changes the real and effective user and group ids to 65534 and drops the extra
    // groups. It then starts the copy in bin, because the build folder may not be reachable by
    // that user.
    std::vector<std::string> setpriv_args{"--reuid=65534", "--regid=65534", "--clear-groups",
                                          (unprivileged_bin(machine) / "norvik-invoke").string()};
    setpriv_args.insert(setpriv_args.end(), args.begin(), args.end());
    return norvik::test::run_program("/usr/bin/setpriv", setpriv_args, env);
}

}  // namespace norvik::setup::test
