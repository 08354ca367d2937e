// set_tweak: each switch is written to the registry and read back by the
// next scan.
#include "setup_fixture.hpp"

#include "common/registry_values.hpp"
#include "common/text.hpp"
#include "platform/platform.hpp"
#include "setup/gpu_preference.hpp"
#include "setup/set_tweak.hpp"
#include "setup/windows_tweaks.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace norvik::setup {
namespace {

namespace fs = std::filesystem;
using test::Answer;
using test::TestMachine;

// Builds the argument text for set_tweak, such as {"id":"game_mode","on":false}.
std::string set_tweak_args(const std::string& id, bool on) {
    return "{\"id\":\"" + id + "\",\"on\":" + (on ? "true" : "false") + "}";
}

// Each step sets a tweak and scans in one invocation; row is that tweak's place in the scan's
// tweaks list (game_dvr_off 0, game_mode 1, gpu_high_perf 2).
TEST(SetTweak, EachSwitchIsReadBackByTheNextScan) {
    TestMachine machine;
    struct Step {
        const char* id;
        bool on;
        std::size_t row;
    };
    const Step steps[] = {
        {"game_dvr_off", true, 0}, {"game_dvr_off", false, 0}, {"game_mode", false, 1},
        {"game_mode", true, 1},    {"gpu_high_perf", true, 2}, {"gpu_high_perf", false, 2},
    };
    for (const Step& step : steps) {
        const std::vector<Answer> answers =
            test::invoke(machine, {"set_tweak", set_tweak_args(step.id, step.on), "setup_scan", "{}"});
        ASSERT_EQ(answers.size(), 2u);
        EXPECT_EQ(answers[0].line, "ok null") << step.id;
        const test::OrderedJson& row = answers[1].value["tweaks"][step.row];
        EXPECT_EQ(row["id"], step.id);
        // Switching the GPU preference off deletes the value: its state reads as unknown.
        const bool deleted = std::string(step.id) == "gpu_high_perf" && !step.on;
        EXPECT_EQ(row["on"], deleted ? test::OrderedJson(nullptr) : test::OrderedJson(step.on)) << step.id;
    }
}

// A DWORD reads back as its type and number, then its bytes in hex: 0 prints as "00000000".
TEST(SetTweak, WritesTheDocumentedValues) {
    TestMachine machine;
    const std::string exe = (test::demo_paths(machine).fivem_dir / "FiveM.exe").string();
    ASSERT_EQ(*set_tweak("game_dvr_off", true), nullptr);
    EXPECT_EQ(machine.winsim({"reg", "get", "HKCU\\System\\GameConfigStore", "GameDVR_Enabled"}),
              "REG_DWORD 0\n00000000\n");
    EXPECT_EQ(machine.winsim({"reg", "get", "HKCU\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\GameDVR",
                              "AppCaptureEnabled"}),
              "REG_DWORD 0\n00000000\n");

    ASSERT_EQ(*set_tweak("game_mode", false), nullptr);
    EXPECT_EQ(machine.winsim({"reg", "get", "HKCU\\Software\\Microsoft\\GameBar", "AutoGameModeEnabled"}),
              "REG_DWORD 0\n00000000\n")
        << "off is the number 0, not a deletion";

    ASSERT_EQ(*set_tweak("gpu_high_perf", true), nullptr);
    const std::string value =
        machine.winsim({"reg", "get", "HKCU\\Software\\Microsoft\\DirectX\\UserGpuPreferences", exe});
    // "GpuPreference=2;" in UTF-16LE with one NUL: 34 bytes.
    EXPECT_EQ(value.substr(0, value.find('\n')), "REG_SZ GpuPreference=2;");
    // Two hex digits per byte plus the closing newline: 34 × 2 + 1 = 69 characters.
    EXPECT_EQ(value.substr(value.find('\n') + 1).size(), 34u * 2 + 1);
}

// Entries are replaced in place or appended, a missing final ';' is added, empty entries and a
// later GpuPreference are dropped, only the exact key matches (XGpuPreference stays), and off
// removes the entry.
TEST(SetTweak, GpuPreferenceIsOneEntryOfTheSettingsText) {
    struct Case {
        const char* settings;
        bool on;
        const char* result;
    };
    const Case cases[] = {
        {"", true, "GpuPreference=2;"},
        {"", false, ""},
        {"GpuPreference=1;", true, "GpuPreference=2;"},
        {"GpuPreference=2;", false, ""},
        {"AutoHDREnable=1;SwapEffectUpgradeEnable=1;GpuPreference=1;", true,
         "AutoHDREnable=1;SwapEffectUpgradeEnable=1;GpuPreference=2;"},
        {"AutoHDREnable=1;SwapEffectUpgradeEnable=1;GpuPreference=1;", false,
         "AutoHDREnable=1;SwapEffectUpgradeEnable=1;"},
        {"GpuPreference=0;VRROptimizeEnable=0", true, "GpuPreference=2;VRROptimizeEnable=0;"},
        {"AutoHDREnable=1", true, "AutoHDREnable=1;GpuPreference=2;"},
        {"GpuPreference=1;;GpuPreference=0;A=1;", true, "GpuPreference=2;A=1;"},
        {"XGpuPreference=1;", false, "XGpuPreference=1;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(with_gpu_preference(c.settings, c.on), c.result) << c.settings << " on=" << c.on;
}

// Seeds the value with other settings, so the switch must keep them and change only its own entry.
TEST(SetTweak, GpuPreferenceKeepsTheOtherDirectXSettings) {
    TestMachine machine;
    const std::string exe = (test::demo_paths(machine).fivem_dir / "FiveM.exe").string();
    const auto key = platform::reg_create(platform::Hive::current_user, gpu_preferences_key,
                                          platform::key_access::all_access);
    ASSERT_TRUE(key.has_value());
    const auto settings_now = [&] {
        const auto value = reg_read(platform::Hive::current_user, gpu_preferences_key, exe);
        return value ? reg_text(*value) : std::nullopt;
    };
    const std::string others = "AutoHDREnable=1;SwapEffectUpgradeEnable=1;";
    const platform::RegValue seeded{platform::reg_type::sz, utf8_to_utf16le(others + "GpuPreference=1;", true)};
    ASSERT_TRUE(platform::reg_set(*key, exe, seeded));

    ASSERT_EQ(*set_tweak("gpu_high_perf", true), nullptr);
    EXPECT_EQ(settings_now(), others + "GpuPreference=2;");
    ASSERT_EQ(*set_tweak("gpu_high_perf", false), nullptr);
    // Unlike EachSwitchIsReadBackByTheNextScan, where off leaves nothing and the value is deleted,
    // here the rest of the text stays written.
    EXPECT_EQ(settings_now(), others) << "the value stays while other settings are in it";
}

// On a machine with no demo setup the keys do not exist yet; the scan reading on shows they were
// created.
TEST(SetTweak, GameDvrCreatesMissingKeys) {
    TestMachine machine({});
    const std::vector<Answer> answers =
        test::invoke(machine, {"set_tweak", set_tweak_args("game_dvr_off", true), "setup_scan", "{}"});
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].line, "ok null");
    EXPECT_EQ(answers[1].value["tweaks"][0]["on"], true);
}

// Unknown ids are refused and the match is case-sensitive ("Game_Mode"); the missing on key is
// caught by argument parsing before the id is looked at, so that error names on.
TEST(SetTweak, RefusesWhatItCannotSwitch) {
    TestMachine machine;
    const std::string state_before = machine.winsim({"state"});
    const std::vector<Answer> answers = test::invoke(
        machine, {"set_tweak", set_tweak_args("hags", true), "set_tweak", set_tweak_args("hags", false),
                  "set_tweak", set_tweak_args("Game_Mode", true), "set_tweak", "{\"id\":\"nothing\"}"});
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(answers[0].line, "err \"Unknown tweak\"");
    EXPECT_EQ(answers[1].line, "err \"Unknown tweak\"");
    EXPECT_EQ(answers[2].line, "err \"Unknown tweak\"");
    EXPECT_EQ(answers[3].line,
              "err \"invalid args `on` for command `set_tweak`: command set_tweak missing required key on\"");
    EXPECT_EQ(machine.winsim({"state"}), state_before) << "nothing written";
}

// Turning off a value that is not there succeeds, even twice in a row.
TEST(SetTweak, GpuPreferenceNeedsFivemExe) {
    TestMachine machine;
    const test::DemoPaths demo = test::demo_paths(machine);
    EXPECT_EQ(*set_tweak("gpu_high_perf", false), nullptr) << "deleting a missing value is no error";
    EXPECT_EQ(*set_tweak("gpu_high_perf", false), nullptr);

    // Without FiveM.exe both directions fail, off included, and the registry is left as it was.
    fs::remove(demo.fivem_dir / "FiveM.exe");
    const std::string state_before = machine.winsim({"state"});
    EXPECT_EQ(set_tweak("gpu_high_perf", true).error(), "FiveM.exe not found");
    EXPECT_EQ(set_tweak("gpu_high_perf", false).error(), "FiveM.exe not found");
    EXPECT_EQ(machine.winsim({"state"}), state_before);
}

}  // namespace
}  // namespace norvik::setup
