/*
 * Exercises discover_game_paths on a simulated machine whose environment, known folders and
 * registry come from TestMachine settings. The fixture reads APPDATA, LOCALAPPDATA and the
 * documents folder from those settings and derives the two candidate settings files from them.
 * Tests then shape the disk and the FiveM "Last Run Location" registry value, and call
 * discover_game_paths again after each change. The last fixture test shows that every call looks
 * at the disk anew rather than reusing an earlier answer. The registry value is written as raw hex
 * bytes through winsim, so its type, NULs and encoding reach the reader exactly as each case sets
 * them.
 */
#include "common/game_paths.hpp"
#include "base/hex.hpp"
#include "common/text.hpp"
#include "platform/platform.hpp"

#include "../support/test_machine.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace norvik {
namespace {

namespace fs = std::filesystem;

// The key and value that discover_game_paths reads the FiveM location from; a value under another
// name, such as "Last Run", is ignored.
const char* const fivem_key = "HKCU\\SOFTWARE\\CitizenFX\\FiveM";
const char* const location_name = "Last Run Location";

// Reads the variable from the simulated machine's settings, not from the process environment, so
// expected paths match what discovery sees on that machine.
std::string env_of(const test::TestMachine& machine, const char* name) {
    return machine.machine().settings()["env"][name].get<std::string>();
}

class GamePathsTest : public ::testing::Test {
protected:
    // Built with an empty list, unlike the default machine in TheDemoMachineHasFiveMInstalled; the
    // first test relies on it holding no FiveM install and no settings file.
    test::TestMachine machine{std::vector<std::string>{}};
    // Members initialise in declaration order, so machine exists before these lines read its
    // settings.
    fs::path appdata = env_of(machine, "APPDATA");
    fs::path local = env_of(machine, "LOCALAPPDATA");
    fs::path documents = machine.machine().settings()["known_folders"]["documents"].get<std::string>();
    // The FiveM copy of the game settings; it is chosen over rockstar_file whenever both pass the
    // file test.
    fs::path fivem_copy = appdata / "CitizenFX" / "gta5_settings.xml";
    fs::path rockstar_file = documents / "Rockstar Games" / "GTA V" / "settings.xml";

    // "Last Run Location" with exactly these bytes.
    void set_location(const std::string& type, const std::vector<std::uint8_t>& bytes) const {
        machine.winsim({"reg", "set", fivem_key, location_name, type, "--hex", hex_text(bytes)});
    }
    void set_location_text(const std::string& type, std::string_view text_with_nuls) const {
        // The text is encoded as UTF-16LE, the form the registry keeps strings in; NULs in
        // text_with_nuls travel as characters, so each case writes its own terminators.
        set_location(type, utf8_to_utf16le(text_with_nuls, false));
    }
};

// citizenfx_dir and fivem_cfg come from APPDATA alone and are set even when nothing exists on
// disk; the optional paths stay empty and settings_kind is the literal "none".
TEST_F(GamePathsTest, WithNothingInstalledOnlyTheCitizenFXPathsAreSet) {
    const GamePaths paths = discover_game_paths();
    EXPECT_EQ(paths.citizenfx_dir, appdata / "CitizenFX");
    EXPECT_EQ(paths.fivem_cfg, appdata / "CitizenFX" / "fivem.cfg");
    EXPECT_EQ(paths.fivem_app_dir, std::nullopt);
    EXPECT_EQ(paths.settings_xml, std::nullopt);
    EXPECT_EQ(paths.settings_kind, "none");
}

TEST_F(GamePathsTest, PicksTheSettingsFileThatPassesTheFileTest) {
    // The shapes a candidate path can take; by the table below, only a regular file, or a link
    // that resolves to one, counts as a settings file.
    enum class Entry { none, file, folder, link_to_file, dangling_link };
    const auto make = [](const fs::path& path, Entry entry) {
        std::error_code ec;
        // Clears whatever the previous case left, with errors ignored when nothing is there, so no
        // case inherits another's entries; the parent is then recreated.
        fs::remove_all(path, ec);
        fs::create_directories(path.parent_path());
        switch (entry) {
        case Entry::none: break;
        case Entry::file: test::write_file(path, "<Settings/>"); break;
        case Entry::folder: fs::create_directory(path); break;
        case Entry::link_to_file:
            // The link target is a sibling file, so link_to_file resolves to a regular file.
            test::write_file(path.parent_path() / "real.xml", "<Settings/>");
            fs::create_symlink(path.parent_path() / "real.xml", path);
            break;
        case Entry::dangling_link: fs::create_symlink(path.parent_path() / "gone.xml", path); break;
        }
    };
    struct Case {
        Entry fivem;
        Entry rockstar;
        const char* kind;
    };
    // Rule traced by the rows: the FiveM copy wins if it is a file after following links,
    // otherwise the Rockstar file if it is one, otherwise none; folders and dangling links never
    // count. Example: a dangling FiveM link beside a Rockstar link to a file gives "rockstar".
    const Case cases[] = {
        {Entry::file, Entry::file, "citizenfx"},
        {Entry::file, Entry::none, "citizenfx"},
        {Entry::link_to_file, Entry::file, "citizenfx"},
        {Entry::none, Entry::file, "rockstar"},
        {Entry::folder, Entry::file, "rockstar"},
        {Entry::dangling_link, Entry::link_to_file, "rockstar"},
        {Entry::folder, Entry::none, "none"},
        {Entry::folder, Entry::folder, "none"},
        {Entry::dangling_link, Entry::dangling_link, "none"},
        {Entry::none, Entry::none, "none"},
    };
    for (const Case& c : cases) {
        make(fivem_copy, c.fivem);
        make(rockstar_file, c.rockstar);
        const GamePaths paths = discover_game_paths();
        // Labels a failure with the Entry numbers; the dangling_link and link_to_file row prints
        // "fivem 4, rockstar 3".
        const std::string what = "fivem " + std::to_string(int(c.fivem)) + ", rockstar " +
                                 std::to_string(int(c.rockstar));
        EXPECT_EQ(paths.settings_kind, c.kind) << what;
        // settings_xml must agree with settings_kind: the chosen candidate's path, or empty for
        // "none".
        const std::optional<fs::path> expected =
            paths.settings_kind == "citizenfx" ? std::optional(fivem_copy)
            : paths.settings_kind == "rockstar" ? std::optional(rockstar_file)
                                                : std::nullopt;
        EXPECT_EQ(paths.settings_xml, expected) << what;
    }
}

// Without APPDATA and the documents folder, discovery must not resolve relative paths against the
// current folder, even though matching files are placed there.
TEST_F(GamePathsTest, NothingStandsInTheCurrentFolderWithoutAppDataOrDocuments) {
    machine.machine().update("machine.json", [](nlohmann::json& m) {
        m["env"].erase("APPDATA");
        m["known_folders"].erase("documents");
    });
    const test::TempDir cwd;
    test::write_file(cwd.path() / "Rockstar Games" / "GTA V" / "settings.xml", "<Settings/>");
    test::write_file(cwd.path() / "CitizenFX" / "gta5_settings.xml", "<Settings/>");
    // The working folder is shared by the whole process, so it is put back before any check can
    // fail.
    const fs::path previous = fs::current_path();
    fs::current_path(cwd.path());
    const GamePaths paths = discover_game_paths();
    fs::current_path(previous);

    // An empty path, not a relative "CitizenFX", stands for the missing APPDATA.
    EXPECT_EQ(paths.citizenfx_dir, fs::path());
    EXPECT_EQ(paths.fivem_cfg, fs::path());
    EXPECT_EQ(paths.settings_kind, "none");
    EXPECT_EQ(paths.settings_xml, std::nullopt);
}

TEST_F(GamePathsTest, FindsTheFiveMFolderFromLastRunLocation) {
    using namespace std::string_literals;
    // Two layouts: a folder holding FiveM.app, and a FiveM.app folder named directly; FiveM.exe is
    // a plain file for the "a file" case.
    const fs::path install = local / "FiveM";
    const fs::path app = install / "FiveM.app";
    const fs::path bare_app = local / "Other" / "FiveM.app";
    fs::create_directories(app / "data" / "cache");
    fs::create_directories(bare_app / "data");
    test::write_file(local / "FiveM.exe", "MZ");
    const std::string install_text = platform::path_text(install);

    struct Case {
        const char* what;
        std::string type;
        std::string text;
        std::optional<fs::path> expected;
    };
    // Rules shown by the rows: trailing NULs, any number or none, are dropped; REG_EXPAND_SZ is
    // read like REG_SZ without expanding variables; REG_MULTI_SZ counts only with a single string;
    // text after an inner NUL rejects the value. The answer is location/FiveM.app when that folder
    // exists, else the location itself if it is a folder; a file, a missing path or empty text
    // gives nothing.
    const Case cases[] = {
        {"folder holding FiveM.app", "REG_SZ", install_text + "\0"s, app},
        {"trailing NULs", "REG_SZ", install_text + "\0\0\0"s, app},
        {"no NUL at all", "REG_SZ", install_text, app},
        {"the FiveM.app folder itself", "REG_SZ", platform::path_text(bare_app) + "\0"s, bare_app},
        {"REG_EXPAND_SZ", "REG_EXPAND_SZ", install_text + "\0"s, app},
        {"REG_MULTI_SZ with one string", "REG_MULTI_SZ", install_text + "\0\0"s, app},
        {"REG_MULTI_SZ with two strings", "REG_MULTI_SZ", install_text + "\0"s + install_text + "\0\0"s,
         std::nullopt},
        {"environment reference kept literally", "REG_EXPAND_SZ", "%LOCALAPPDATA%\\FiveM\0"s, std::nullopt},
        {"folder no longer there", "REG_SZ", platform::path_text(local / "Gone") + "\0"s, std::nullopt},
        {"a file", "REG_SZ", platform::path_text(local / "FiveM.exe") + "\0"s, std::nullopt},
        {"NUL inside the text", "REG_SZ", install_text + "\0junk\0"s, std::nullopt},
        {"empty text", "REG_SZ", "\0"s, std::nullopt},
    };
    // The same registry value is overwritten each round, so every case sees only its own bytes.
    for (const Case& c : cases) {
        set_location_text(c.type, c.text);
        EXPECT_EQ(discover_game_paths().fivem_app_dir, c.expected) << c.what;
    }
}

TEST_F(GamePathsTest, ALocationOfAnotherTypeOrAMissingKeyGivesNoFiveMFolder) {
    const fs::path install = local / "FiveM";
    fs::create_directories(install / "FiveM.app");
    test::write_file(fivem_copy, "<Settings/>");
    EXPECT_EQ(discover_game_paths().fivem_app_dir, std::nullopt);  // no key yet

    // A DWORD, and a REG_BINARY holding the same UTF-16 path text, both give nothing: only string
    // types are read.
    set_location("REG_DWORD", {1, 0, 0, 0});
    EXPECT_EQ(discover_game_paths().fivem_app_dir, std::nullopt);
    set_location("REG_BINARY", utf8_to_utf16le(platform::path_text(install), true));
    EXPECT_EQ(discover_game_paths().fivem_app_dir, std::nullopt);

    // A value under another name is not read, and the missing FiveM folder leaves the other fields
    // alone: the settings copy still makes the kind "citizenfx".
    machine.winsim({"reg", "set", fivem_key, "Last Run", "REG_SZ", platform::path_text(install)});
    const GamePaths paths = discover_game_paths();
    EXPECT_EQ(paths.fivem_app_dir, std::nullopt);
    EXPECT_EQ(paths.settings_kind, "citizenfx");
    EXPECT_EQ(paths.citizenfx_dir, appdata / "CitizenFX");
}

// Nothing is cached between calls: one unchanged registry value yields nothing, then the install
// folder, then its FiveM.app, then nothing again as folders come and go, and settings_kind follows
// the files the same way.
TEST_F(GamePathsTest, EveryCallSeesTheDiskAsItIsNow) {
    const fs::path install = local / "FiveM";
    machine.winsim({"reg", "set", fivem_key, location_name, "REG_SZ", platform::path_text(install)});
    // The location points at a folder that does not exist yet.
    EXPECT_EQ(discover_game_paths().fivem_app_dir, std::nullopt);
    EXPECT_EQ(discover_game_paths().settings_kind, "none");

    fs::create_directories(install);
    test::write_file(rockstar_file, "<Settings/>");
    // Without FiveM.app inside, the location folder itself is the answer.
    EXPECT_EQ(discover_game_paths().fivem_app_dir, install);
    EXPECT_EQ(discover_game_paths().settings_kind, "rockstar");

    fs::create_directories(install / "FiveM.app");
    test::write_file(fivem_copy, "<Settings/>");
    EXPECT_EQ(discover_game_paths().fivem_app_dir, install / "FiveM.app");
    EXPECT_EQ(discover_game_paths().settings_kind, "citizenfx");

    fs::remove_all(install);
    fs::remove(fivem_copy);
    EXPECT_EQ(discover_game_paths().fivem_app_dir, std::nullopt);
    EXPECT_EQ(discover_game_paths().settings_kind, "rockstar");
}

// A default-built machine whose prepared state includes a FiveM install, the FiveM settings copy
// and fivem.cfg; discovery is checked against that state.
TEST(GamePaths, TheDemoMachineHasFiveMInstalled) {
    test::TestMachine machine;
    const fs::path local = env_of(machine, "LOCALAPPDATA");
    const fs::path appdata = env_of(machine, "APPDATA");
    const GamePaths paths = discover_game_paths();
    EXPECT_EQ(paths.fivem_app_dir, local / "FiveM" / "FiveM.app");
    EXPECT_EQ(paths.settings_kind, "citizenfx");
    EXPECT_EQ(paths.settings_xml, appdata / "CitizenFX" / "gta5_settings.xml");
    // fivem_cfg is derived from APPDATA; on this machine it must also be an existing file.
    EXPECT_TRUE(is_file_entry(paths.fivem_cfg));
}

}  // namespace
}  // namespace norvik
