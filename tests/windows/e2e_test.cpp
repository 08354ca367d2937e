// End to end under Wine: norvik-invoke.exe against the machine that
// winsim.exe seeds into the real (Wine) registry and user folders, with the
// stand-in tools where the program finds them.
#include "common/text.hpp"
#include "setup/ram_disk.hpp"
#include "win32_test_support.hpp"
#include "platform/platform.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace platform = norvik::platform;
using nlohmann::json;

// The winsim.exe and norvik-invoke.exe programs are looked for beside the running test program;
// value() throws if that folder cannot be found, which ends the test instead of running a program
// from elsewhere.
fs::path build_dir() { return platform::executable_dir().value(); }

// Runs a program and waits for it. A program that could not be started at all records a failure
// with the error text and yields exit code 255 with empty output, so the callers' exit-code checks
// also fail without dereferencing an empty result.
platform::ToolRun run(const fs::path& program, const std::vector<std::string>& args) {
    auto ran = platform::run_tool(platform::path_text(program), args);
    EXPECT_TRUE(ran.has_value()) << (ran ? "" : ran.error().text);
    return ran ? *ran : platform::ToolRun{255, "", ""};
}

// Copies each line into its own string because split_lines yields views into `text`, which is
// often a temporary such as ran.out.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (const std::string_view line : norvik::split_lines(text)) lines.emplace_back(line);
    return lines;
}

// symlink_status looks at the entry itself, so a link or junction left by an earlier run is found
// and removed even when its target is gone; the error_code keeps a missing folder from throwing.
void remove_if_there(const fs::path& folder) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(folder, ec))) {
        EXPECT_TRUE(platform::remove_tree(folder, false).has_value()) << platform::path_text(folder);
    }
}

// An empty value passes nullptr, which deletes the variable, so set_env(name, "") unsets it and a
// variable can never be set to the empty string here.
void set_env(const char* name, const std::string& value) {
    SetEnvironmentVariableW(platform::to_path(name).c_str(), value.empty() ? nullptr : platform::to_path(value).c_str());
}

// A machine made by `winsim.exe init --demo --admin` in C:\norvik-e2e\NAME,
// named by NORVIK_MACHINE while it lives; the program's data folder starts
// empty.
class WineMachine {
public:
    // Order matters: the previous machine of the same name and the program's Norvik data folder
    // are removed before `winsim init` reseeds the registry and folders, and NORVIK_MACHINE is set
    // only afterwards, so no run sees a half-made machine.
    explicit WineMachine(const std::string& name) : dir_(platform::to_path("C:\\norvik-e2e\\" + name)) {
        remove_if_there(dir_);
        remove_if_there(platform::known_folder(platform::KnownFolder::roaming_app_data).value() / "Norvik");
        std::error_code ec;
        fs::create_directories(dir_.parent_path(), ec);
        const platform::ToolRun init = run(build_dir() / "winsim.exe", {"init", "--demo", "--admin", platform::path_text(dir_)});
        // A failed init is only recorded, not fatal; NORVIK_MACHINE is still set and the later
        // checks show the fault.
        EXPECT_EQ(init.exit_code, 0u) << init.err;
        set_env("NORVIK_MACHINE", platform::path_text(dir_));
    }
    WineMachine(const WineMachine&) = delete;
    WineMachine& operator=(const WineMachine&) = delete;
    // Only the variable is cleared; the machine folder stays until a WineMachine of the same name
    // is built again and removes it.
    ~WineMachine() { set_env("NORVIK_MACHINE", ""); }

    const fs::path& dir() const { return dir_; }

    // Parsing without exceptions turns unreadable output into a discarded value instead of
    // throwing, so a caller's is_object() check fails and the test goes on.
    json state() const {
        const platform::ToolRun shown = run(build_dir() / "winsim.exe", {"state"});
        EXPECT_EQ(shown.exit_code, 0u) << shown.err;
        return json::parse(shown.out, nullptr, false);
    }
    std::vector<std::string> invoke(const std::vector<std::string>& args) const {
        const platform::ToolRun ran = run(build_dir() / "norvik-invoke.exe", args);
        // Every answer line must end in a bare \n; a single \r anywhere in the output fails this
        // check.
        EXPECT_EQ(ran.out.find('\r'), std::string::npos) << "answers end in \\n alone";
        return lines_of(ran.out);
    }
    // Expects exactly one line starting with "ok " and parses what follows, e.g. `ok
    // {"active":true}` gives {"active":true}. Anything else records the first line (or "no
    // answer") and returns null, so later field checks also fail.
    json answer(const std::string& command, const std::string& arguments = "{}") const {
        const std::vector<std::string> lines = invoke({command, arguments});
        EXPECT_EQ(lines.size(), 1u);
        if (lines.size() != 1 || !lines[0].starts_with("ok ")) {
            ADD_FAILURE() << command << ": " << (lines.empty() ? std::string("no answer") : lines[0]);
            return nullptr;
        }
        return json::parse(lines[0].substr(3), nullptr, false);
    }
    std::vector<json> tool_log() const { return state()["tools_log"].get<std::vector<json>>(); }

private:
    fs::path dir_;
};

// What a boost must leave as it found it: everything but the log of tool
// runs and their counts, with services in the state they are heading for.
json lasting(json state) {
    // Tool runs and counters grow with every command, so they are left out of the comparison.
    state.erase("tools_log");
    state.erase("counters");
    for (json& service : state["services"]["services"]) {
        // A service still starting or stopping counts as already in its final state, and its
        // pending deadline is dropped.
        if (service["state"] == "START_PENDING") service["state"] = "RUNNING";
        if (service["state"] == "STOP_PENDING") service["state"] = "STOPPED";
        service.erase("pending_until_ms");
    }
    // Each scheme's values as the scheme reads them: a value given that equals
    // the setting's default reads the same as none given.
    for (json& scheme : state["power"]["schemes"]) {
        // Only settings listed in some subgroup survive: a scheme's stored value whose guid no
        // subgroup lists is dropped from `effective`.
        json effective = json::object();
        for (const json& subgroup : state["power"]["subgroups"]) {
            for (const json& setting : subgroup["settings"]) {
                const std::string guid = setting.value("guid", "");
                const json own = scheme.value("values", json::object()).value(guid, json::object());
                // The scheme's own value wins, otherwise the setting's default, otherwise null.
                // With a default ac of 5, a scheme that stores ac 5 and one that stores no ac both
                // read {"ac":5}.
                effective[guid] = {{"ac", own.value("ac", setting.value("ac", json()))},
                                   {"dc", own.value("dc", setting.value("dc", json()))}};
            }
        }
        scheme["values"] = effective;
    }
    return state;
}

// The boost_on answer is an array of seven records; each must report ok true.
void expect_seven_ok(const json& records) {
    ASSERT_TRUE(records.is_array());
    EXPECT_EQ(records.size(), 7u) << records.dump();
    for (const json& record : records) EXPECT_EQ(record["ok"], true) << record.dump();
}

TEST(WineEndToEnd, BoostRoundTripLeavesTheMachineAsItWas) {
    WineMachine machine("boost");
    const json before = machine.state();
    ASSERT_TRUE(before.is_object());
    EXPECT_FALSE(before["registry"]["HKEY_CURRENT_USER"]["keys"].empty()) << "the real registry, seeded";

    // One process, as the window's: the boost lives in it.
    const std::vector<std::string> lines =
        machine.invoke({"boost_on", "{}", "boost_status", "{}", "boost_off", "{}", "boost_status", "{}"});
    // The four commands run in one process, so there is one answer line per command, in order.
    ASSERT_EQ(lines.size(), 4u);
    ASSERT_TRUE(lines[0].starts_with("ok ")) << lines[0];
    expect_seven_ok(json::parse(lines[0].substr(3)));
    EXPECT_EQ(json::parse(lines[1].substr(3))["active"], true) << lines[1];
    // boost_off answers with an empty array.
    EXPECT_EQ(lines[2], "ok []");
    EXPECT_EQ(json::parse(lines[3].substr(3))["active"], false) << lines[3];
    // Compared through lasting(), so only the log, the counters and the services' pending states
    // may differ from before.
    EXPECT_EQ(lasting(machine.state()), lasting(before));
}

TEST(WineEndToEnd, KillInBoostOnThenSetupHookRestores) {
    WineMachine machine("crash");
    const json before = machine.state();
    // boost_on's tool runs: tasklist, powercfg /getactivescheme, powercfg
    // /setactive, then sc for the services: end the program at the fourth.
    ASSERT_EQ(run(build_dir() / "winsim.exe", {"set", "faults", R"({"kill_at_tool_run":4,"kill_when":"after"})"}).exit_code, 0u);
    const platform::ToolRun killed = run(build_dir() / "norvik-invoke.exe", {"boost_on", "{}"});
    // The killed program must neither answer nor report a clean exit; 137 is the code this run is
    // expected to give.
    EXPECT_EQ(killed.exit_code, 137u) << killed.out;
    EXPECT_EQ(killed.out, "") << "no answer from a killed program";
    // The fault is cleared before the setup hook runs, or the hook's own fourth tool run would be
    // killed too.
    ASSERT_EQ(run(build_dir() / "winsim.exe", {"set", "faults", "{}"}).exit_code, 0u);

    // The hook alone must undo the interrupted boost: the status reads inactive and the lasting
    // state matches the one taken before.
    const std::vector<std::string> hooked = machine.invoke({"--setup-hook", "boost_status", "{}"});
    ASSERT_EQ(hooked.size(), 1u);
    EXPECT_EQ(json::parse(hooked[0].substr(3))["active"], false) << hooked[0];
    EXPECT_EQ(lasting(machine.state()), lasting(before));
}

TEST(WineEndToEnd, PresetAndRestoreByteForByte) {
    WineMachine machine("preset");
    const fs::path citizenfx = platform::known_folder(platform::KnownFolder::roaming_app_data).value() / "CitizenFX";
    const fs::path settings_xml = citizenfx / "gta5_settings.xml";
    const fs::path fivem_cfg = citizenfx / "fivem.cfg";
    const std::string xml_before = platform::read_file(settings_xml).value();
    const std::string cfg_before = platform::read_file(fivem_cfg).value();

    // The potato preset backs up both files before changing the XML.
    const json applied = machine.answer("apply_preset", R"({"id":"potato"})");
    EXPECT_EQ(applied["backed_up"].size(), 2u) << applied.dump();
    EXPECT_NE(platform::read_file(settings_xml).value(), xml_before);

    json restored = machine.answer("restore_setup_backups");
    ASSERT_TRUE(restored.is_array());
    // The order of the restored paths is not fixed, so both sides are sorted: fivem.cfg sorts
    // before gta5_settings.xml in the same folder.
    std::sort(restored.begin(), restored.end());
    const json expected = {platform::path_text(fivem_cfg), platform::path_text(settings_xml)};
    EXPECT_EQ(restored, expected);
    EXPECT_EQ(platform::read_file(settings_xml).value(), xml_before);
    EXPECT_EQ(platform::read_file(fivem_cfg).value(), cfg_before);
}

TEST(WineEndToEnd, ReadOnlySettingsFileChangesNothing) {
    WineMachine machine("read-only");
    const fs::path citizenfx = platform::known_folder(platform::KnownFolder::roaming_app_data).value() / "CitizenFX";
    const fs::path settings_xml = citizenfx / "gta5_settings.xml";
    const std::string xml_before = platform::read_file(settings_xml).value();
    const std::string cfg_before = platform::read_file(citizenfx / "fivem.cfg").value();
    // The read-only attribute makes the preset fail before it writes anything.
    ASSERT_TRUE(::SetFileAttributesW(settings_xml.c_str(), FILE_ATTRIBUTE_READONLY));  // attrib +r

    const std::vector<std::string> lines = machine.invoke({"apply_preset", R"({"id":"potato"})"});
    ::SetFileAttributesW(settings_xml.c_str(), FILE_ATTRIBUTE_NORMAL);
    const std::string expected = "settings.xml is read-only (" + platform::path_text(settings_xml) +
                                 "): nothing was changed";
    // An error answer is "err " followed by the message as a JSON string, so quotes and
    // backslashes in the path come out escaped.
    EXPECT_EQ(lines, std::vector<std::string>{"err " + json(expected).dump()});
    EXPECT_EQ(platform::read_file(settings_xml).value(), xml_before);
    EXPECT_EQ(platform::read_file(citizenfx / "fivem.cfg").value(), cfg_before);
}

TEST(WineEndToEnd, ScanGivesWindowsPaths) {
    WineMachine machine("scan");
    const json scan = machine.answer("setup_scan");
    EXPECT_EQ(scan["fivem_found"], true);
    const std::string app_dir = scan["app_dir"].get<std::string>();
    // The program's answer must use Windows paths rooted at C:\, not the host's paths under Wine.
    EXPECT_TRUE(app_dir.starts_with("C:\\")) << app_dir;
    EXPECT_TRUE(app_dir.ends_with("\\FiveM\\FiveM.app")) << app_dir;
}

// The current folder for as long as it lives.
class InFolder {
public:
    // The buffer holds MAX_PATH*4 characters; the length GetCurrentDirectoryW returns sets how
    // much of it becomes before_, which the destructor makes current again.
    explicit InFolder(const fs::path& folder) {
        wchar_t current[MAX_PATH * 4];
        before_.assign(current, GetCurrentDirectoryW(MAX_PATH * 4, current));
        EXPECT_TRUE(SetCurrentDirectoryW(folder.c_str()));
    }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;
    ~InFolder() { SetCurrentDirectoryW(before_.c_str()); }

private:
    std::wstring before_;
};

// Copies of the backend test program planted as the tools the RAM disk
// runs: a planted copy that runs leaves "<name>.ran" beside itself.
fs::path planted_tools() {
    // A copy of this test program under another stem runs as a planted tool (see main): it leaves
    // "<name>.ran" beside itself and exits with 99.
    const fs::path folder = platform::to_path("C:\\norvik-e2e\\planted");
    remove_if_there(folder);
    std::error_code ec;
    fs::create_directories(folder, ec);
    const fs::path backend_tests = platform::executable_path().value();
    for (const wchar_t* tool : {L"imdisk.exe", L"cmd.exe"}) {
        EXPECT_TRUE(platform::copy_file(backend_tests, folder / tool)) << platform::path_text(folder / tool);
    }
    return folder;
}

// FiveM installed under C:\users\USER, as the registry says; its server cache.
fs::path fivem_under_user(const std::string& user) {
    // Makes the FiveM folder with its server cache and points HKCU\SOFTWARE\CitizenFX\FiveM "Last
    // Run Location" at it, so the program finds FiveM under this user's folder.
    const fs::path fivem = platform::to_path("C:\\users\\" + user + "\\AppData\\Local\\FiveM");
    const fs::path server_cache = fivem / "FiveM.app" / "data" / "server-cache";
    std::error_code ec;
    fs::create_directories(server_cache, ec);
    EXPECT_FALSE(ec) << ec.message();
    auto key = platform::reg_create(platform::Hive::current_user, "SOFTWARE\\CitizenFX\\FiveM", platform::key_access::write);
    EXPECT_TRUE(key.has_value());
    if (key) {
        EXPECT_TRUE(platform::reg_set(*key, "Last Run Location",
                                      {platform::reg_type::sz, norvik::utf8_to_utf16le(platform::path_text(fivem), true)})
                        .has_value());
    }
    return server_cache;
}

TEST(WineEndToEnd, RamDiskThroughTheCmdStandInForAnOddUserFolder) {
    WineMachine machine("ramdisk");
    const fs::path planted = planted_tools();
    // The planted folder is made current, so a tool looked up in the current folder would be a
    // planted copy and leave a .ran file.
    const InFolder in_planted(planted);
    // The user name holds &, ^, !, parentheses, spaces and non-ASCII letters, which cmd treats
    // specially or which need UTF-8 to survive.
    const fs::path server_cache = fivem_under_user("Tom&Jerry ^!(Bj\xC3\xB8rn \xC3\x85sa)");
    std::error_code ec;

    EXPECT_EQ(machine.invoke({"ramdisk_enable", "{}"}), std::vector<std::string>{"ok null"});
    // No .ran marker means neither planted copy ran: imdisk and cmd were started from elsewhere.
    EXPECT_EQ(platform::entry_kind(planted / L"imdisk.exe.ran"), platform::PathKind::none) << "the planted imdisk ran";
    EXPECT_EQ(platform::entry_kind(planted / L"cmd.exe.ran"), platform::PathKind::none) << "the planted cmd ran";
    const std::vector<json> log = machine.tool_log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0]["tool"], "imdisk");
    EXPECT_EQ(log[1]["tool"], "cmd");
    const std::string target = "R:\\NorvikCache";
    // The server cache path and the target each arrive as one argument, unsplit by the odd
    // characters.
    EXPECT_EQ(log[1]["args"], json({"/d", "/v:off", "/c", "mklink", "/J", platform::path_text(server_cache), target}))
        << "both paths reach cmd whole";
    EXPECT_EQ(log[1]["exit_code"], 0);
    EXPECT_TRUE(fs::is_directory(platform::to_path(target))) << "the RAM disk's folder";
    // Wine holds no junction (50, not supported): the stand-in keeps the request instead.
    const json junctions = machine.state()["junctions"];
    EXPECT_TRUE(platform::is_link(server_cache) ||
                (junctions.is_object() && junctions.value(platform::path_text(server_cache), "") == target))
        << junctions.dump();

    EXPECT_EQ(machine.invoke({"ramdisk_disable", "{}"}), std::vector<std::string>{"ok null"});
    EXPECT_TRUE(fs::is_directory(server_cache));
    // After disabling, the server cache is again a plain folder and the R: drive is gone.
    EXPECT_FALSE(fs::exists(platform::to_path("R:\\"), ec)) << "detached";
}

// cmd replaces names of its own that no environment lists (%__CD__%, %=C:%)
// even inside quotes: no % reaches it, and no disk is attached for a path
// that cannot be linked.
TEST(WineEndToEnd, RamDiskRefusesAPercentInTheUserFolder) {
    // Each pass builds a fresh machine of the same name, whose constructor removes the previous
    // pass's folder.
    for (const std::string user : {"50%__CD__%x", "a%=C:%b"}) {
        WineMachine machine("ramdisk-percent");
        const fs::path server_cache = fivem_under_user(user);
        const std::string expected =
            "Cannot make the junction: the path " + platform::path_text(server_cache) + " holds a %, which cmd may replace";
        EXPECT_EQ(machine.invoke({"ramdisk_enable", "{}"}), std::vector<std::string>{"err " + json(expected).dump()})
            << user;
        // An empty tool log shows the refusal came before any tool ran, so no disk was attached.
        EXPECT_TRUE(machine.tool_log().empty()) << user;
        EXPECT_FALSE(platform::is_link(server_cache)) << user;
    }
}

// The tool is started from the system folder, so that is where its presence
// is read, whatever SystemRoot says.
TEST(WineEndToEnd, ImdiskIsLookedForInTheSystemFolder) {
    WineMachine machine("imdisk-place");
    const fs::path other_root = norvik::test::fresh_folder("system-root");
    std::error_code ec;
    fs::create_directories(other_root / "System32", ec);
    const std::string previous = platform::env_var("SystemRoot").value_or("");
    // SystemRoot now names an empty folder; imdisk is still found because it is looked for in the
    // system folder.
    set_env("SystemRoot", platform::path_text(other_root));
    EXPECT_TRUE(norvik::setup::imdisk_installed()) << "in the system folder, not under SystemRoot";
    EXPECT_EQ(machine.answer("ramdisk_status")["imdisk"], true);

    const fs::path system_tool = platform::tool_path("imdisk").value();
    // The tool is moved under the new SystemRoot only, so a lookup that followed SystemRoot would
    // now find it and one that reads the system folder would not.
    EXPECT_TRUE(platform::copy_file(system_tool, other_root / "System32" / "imdisk.exe"));
    EXPECT_TRUE(platform::remove_file(system_tool));
    EXPECT_FALSE(norvik::setup::imdisk_installed()) << "a copy under SystemRoot that no run would start";
    EXPECT_EQ(machine.answer("ramdisk_status")["imdisk"], false);
    // Restores the earlier value; if SystemRoot was unset, the empty string unsets it again.
    set_env("SystemRoot", previous);
}

}  // namespace

