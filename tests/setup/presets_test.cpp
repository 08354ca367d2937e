// apply_preset and apply_auto_budget: exact reports, first backups kept, and
// the restore of the original bytes.
#include "setup_fixture.hpp"

#include "common/session_store.hpp"
#include "setup/backup_manifest.hpp"
#include "setup/graphics_presets.hpp"
#include "setup/preset_commands.hpp"
#include "setup/restore_setup_backups.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace norvik::setup {
namespace {

namespace fs = std::filesystem;
using norvik::test::read_file;
using norvik::test::write_file;
using test::DemoPaths;
using test::OrderedJson;
using test::TestMachine;

// Builds the compact JSON array text that a report carries for one kind, with each item prefixed
// by the kind and ": ". For example, ({"SSAO=0"}, "settings") gives ["settings: SSAO=0"]. Answers
// are compared as whole strings, so item order and spacing must match exactly.
std::string settings_list(std::initializer_list<const char*> items, const char* kind) {
    OrderedJson list = OrderedJson::array();
    for (const char* item : items) list.push_back(std::string(kind) + ": " + item);
    return list.dump();
}

// Builds the full expected answer line: "ok " and then an object with "changed" before
// "backed_up". The answers are compared as text, so this key order is part of what is checked.
std::string report(const std::string& changed, const std::vector<std::string>& backed_up) {
    return "ok {\"changed\":" + changed + ",\"backed_up\":" + OrderedJson(backed_up).dump() + "}";
}

// Parses two array texts and appends the second's items after the first's. The expected "changed"
// list always has the settings entries ahead of the convar entries.
std::string joined(const std::string& a, const std::string& b) {
    OrderedJson list = OrderedJson::parse(a);
    for (const auto& item : OrderedJson::parse(b)) list.push_back(item);
    return list.dump();
}

// Runs four applies and a scan in one invocation, so each report lists only what differs from the
// state the previous command left. The original bytes of both files are read before anything runs,
// so the backups and the restore can be checked against them.
TEST(ApplyPreset, DemoMachineSequenceThenRestore) {
    TestMachine machine;
    const DemoPaths demo = test::demo_paths(machine);
    const std::string original_xml = read_file(demo.settings_xml);
    const std::string original_cfg = read_file(demo.fivem_cfg);
    const std::string xml = demo.settings_xml.string();
    const std::string cfg = demo.fivem_cfg.string();

    const std::vector<test::Answer> answers = test::invoke(
        machine, {"apply_preset", "{\"id\":\"potato\"}", "apply_preset", "{\"id\":\"balanced\"}", "apply_preset",
                  "{\"id\":\"quality\"}", "apply_auto_budget", "{}", "setup_scan", "{}"});
    // One answer per command, five commands in all.
    ASSERT_EQ(answers.size(), 5u);
    // Only the first apply reports backups, with settings.xml listed before fivem.cfg. Every later
    // apply finds both files already listed and backs up nothing.
    EXPECT_EQ(answers[0].line,
              report(joined(settings_list({"ShadowQuality=0", "ReflectionQuality=0", "SSAO=0", "PostFX=0",
                                           "ParticleQuality=0", "GrassQuality=0", "WaterQuality=0",
                                           "ShaderQuality=0", "Tessellation=0", "LodScale=0.500000",
                                           "VehicleLodBias=0.200000", "DoF=false"},
                                          "settings"),
                            settings_list({"str_maxVehicleTextureRes=512", "str_maxVehicleTextureResRgba=256",
                                           "vid_budgetScale=0"},
                                          "convar")),
                     {xml, cfg}));
    // Balanced omits DoF, which potato already set to false. It names PedLodBias, which potato did
    // not report, so each list holds only the keys whose value actually changes.
    EXPECT_EQ(answers[1].line,
              report(joined(settings_list({"ShadowQuality=1", "ReflectionQuality=1", "SSAO=1", "PostFX=1",
                                           "ParticleQuality=1", "GrassQuality=1", "WaterQuality=1",
                                           "ShaderQuality=1", "Tessellation=1", "LodScale=0.750000",
                                           "PedLodBias=0.500000", "VehicleLodBias=0.500000"},
                                          "settings"),
                            settings_list({"str_maxVehicleTextureRes=1024", "str_maxVehicleTextureResRgba=512",
                                           "vid_budgetScale=6"},
                                          "convar")),
                     {}));
    // Quality's list is shorter. Values it does not name, such as SSAO, keep what balanced wrote.
    EXPECT_EQ(answers[2].line,
              report(joined(settings_list({"ShadowQuality=2", "ReflectionQuality=2", "PostFX=2", "ShaderQuality=2",
                                           "Tessellation=2", "LodScale=1.000000", "PedLodBias=0.800000",
                                           "VehicleLodBias=0.800000"},
                                          "settings"),
                            settings_list({"str_maxVehicleTextureRes=2048", "str_maxVehicleTextureResRgba=1024",
                                           "vid_budgetScale=12"},
                                          "convar")),
                     {}));
    // 8192 MiB: the tier above 7499.
    EXPECT_EQ(answers[3].line, report(settings_list({"vid_budgetScale=10"}, "convar"), {}));
    // The scan reports the automatic budget as the last preset, although "auto" is not an id
    // apply_preset accepts.
    EXPECT_EQ(answers[4].value["last_preset"], "auto");

    // Backups sit under the data folder's backup directory, each named by backup_file_name for its
    // source path.
    const fs::path backups = machine.data_dir() / "backup";
    // Potato wrote the first backup from the untouched file. The three commands after it did not
    // replace it with their own output.
    EXPECT_EQ(read_file(backups / backup_file_name(demo.settings_xml)), original_xml) << "the first copy is kept";
    EXPECT_EQ(read_file(backups / backup_file_name(demo.fivem_cfg)), original_cfg);
    // Quality set the texture convars to 2048 and 1024. The 8192 MiB tier asks for the same
    // values, so only vid_budgetScale moves, from 12 to 10.
    EXPECT_EQ(read_file(demo.fivem_cfg),
              "seta \"cl_drawFPS\" \"0\"\nseta \"profile_sfxVolume\" \"8\"\nseta \"profile_musicVolume\" \"0\"\n"
              "seta \"ui_updateChannel\" \"production\"\nseta \"str_maxVehicleTextureRes\" \"2048\"\n"
              "seta \"net_showCommands\" \"false\"\nseta \"str_maxVehicleTextureResRgba\" \"1024\"\n"
              "seta \"vid_budgetScale\" \"10\"\n");

    // Restored in the byte order of the paths; the setting stays.
    const std::vector<test::Answer> restored =
        test::invoke(machine, {"restore_setup_backups", "{}", "restore_setup_backups", "{}", "setup_scan", "{}"});
    // Two restores and a scan, one answer each.
    ASSERT_EQ(restored.size(), 3u);
    // The fivem.cfg path sorts before settings.xml here, the reverse of the order in the first
    // apply's backed_up list.
    EXPECT_EQ(restored[0].line, "ok " + OrderedJson({cfg, xml}).dump());
    // The manifest still lists both files after a restore, so a second restore copies the same
    // originals again.
    EXPECT_EQ(restored[1].line, restored[0].line) << "a restore can be repeated";
    // Restoring puts back file bytes only; the stored last preset is left as it was.
    EXPECT_EQ(restored[2].value["last_preset"], "auto");
    EXPECT_EQ(read_file(demo.settings_xml), original_xml);
    EXPECT_EQ(read_file(demo.fivem_cfg), original_cfg);

    // Listed files are not backed up again.
    EXPECT_EQ(test::invoke_one(machine, "apply_preset", "{\"id\":\"potato\"}").value["backed_up"],
              OrderedJson::array());
}

// Applying the same preset a second time reports nothing changed or backed up, yet both files are
// written again.
TEST(ApplyPreset, SamePresetTwiceChangesNothingButRewritesBothFiles) {
    TestMachine machine;
    const DemoPaths demo = test::demo_paths(machine);
    ASSERT_TRUE(apply_preset("balanced").has_value());
    // Moving both times a day into the past lets the rewrite show as a later time, whatever the
    // file system's time resolution.
    const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(demo.settings_xml, old_time);
    fs::last_write_time(demo.fivem_cfg, old_time);

    const CommandResult again = apply_preset("balanced");
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->dump(), "{\"changed\":[],\"backed_up\":[]}");
    EXPECT_GT(fs::last_write_time(demo.settings_xml), old_time);
    EXPECT_GT(fs::last_write_time(demo.fivem_cfg), old_time);
}

// Values that quality does not list keep what potato wrote, not what the file held before potato.
TEST(ApplyPreset, QualityLeavesTheValuesItDoesNotList) {
    TestMachine machine;
    const DemoPaths demo = test::demo_paths(machine);
    // CRLF line ends and tab indents are used, so the check also proves that the layout survives
    // the rewrite.
    write_file(demo.settings_xml,
               "<graphics>\r\n\t<ShadowQuality value=\"3\" />\r\n\t<MSAA value=\"4\" />\r\n"
               "\t<TXAA_Enabled value=\"true\" />\r\n\t<DoF value=\"true\" />\r\n\t<MotionBlurStrength value=\"1.0\" />\r\n"
               "</graphics>");
    ASSERT_TRUE(apply_preset("potato").has_value());
    const CommandResult quality = apply_preset("quality");
    ASSERT_TRUE(quality.has_value());
    // ShadowQuality goes from 3 to 0 under potato, then 0 to 2 under quality, and it is the first
    // change reported.
    EXPECT_EQ((*quality)["changed"][0], "settings: ShadowQuality=2");
    // Float values are written with six decimals, so MotionBlurStrength "1.0" comes back as
    // "0.000000".
    EXPECT_EQ(read_file(demo.settings_xml),
              "<graphics>\r\n\t<ShadowQuality value=\"2\" />\r\n\t<MSAA value=\"0\" />\r\n"
              "\t<TXAA_Enabled value=\"false\" />\r\n\t<DoF value=\"false\" />\r\n"
              "\t<MotionBlurStrength value=\"0.000000\" />\r\n</graphics>");
}

// A settings file with none of the preset's keys stays byte for byte as it was, including its
// UTF-8 byte order mark.
TEST(ApplyPreset, SettingsWithoutTheKeysStayAsTheyWere) {
    TestMachine machine;
    const DemoPaths demo = test::demo_paths(machine);
    const std::string text = "\xEF\xBB\xBF<Settings>\n  <Other value=\"1\" />\n</Settings>";
    write_file(demo.settings_xml, text);
    const CommandResult result = apply_preset("potato");
    ASSERT_TRUE(result.has_value());
    // With no settings key found, the first reported change is a convar.
    EXPECT_TRUE((*result)["changed"][0].get<std::string>().starts_with("convar: "));
    EXPECT_EQ(read_file(demo.settings_xml), text);
}

// With neither settings.xml nor the CitizenFX folder present, only the convar file is made. The
// settings file is not created.
TEST(ApplyPreset, WithoutGameFiles) {
    TestMachine machine;
    const DemoPaths demo = test::demo_paths(machine);
    fs::remove(demo.settings_xml);
    fs::remove_all(demo.citizenfx);

    const CommandResult result = apply_preset("potato");
    ASSERT_TRUE(result.has_value()) << result.error();
    // Nothing existed to copy, so backed_up is empty even though a new file was written.
    EXPECT_EQ(result->dump(),
              "{\"changed\":[\"convar: str_maxVehicleTextureRes=512\",\"convar: str_maxVehicleTextureResRgba=256\","
              "\"convar: vid_budgetScale=0\"],\"backed_up\":[]}");
    EXPECT_EQ(read_file(demo.fivem_cfg),
              "seta \"str_maxVehicleTextureRes\" \"512\"\nseta \"str_maxVehicleTextureResRgba\" \"256\"\n"
              "seta \"vid_budgetScale\" \"0\"\n");
    EXPECT_EQ(session_get("preset"), "potato");
    const fs::path backups = machine.data_dir() / "backup";
    // The manifest records both things apply made, the folder and the file, so a restore can
    // remove them.
    EXPECT_EQ(test::listed(backups), (BackupManifest{{demo.citizenfx.string(), CreatedFolder{}},
                                                     {demo.fivem_cfg.string(), CreatedFile{created_record_name(demo.fivem_cfg)}}}))
        << "listed as created, with the folder made for it";

    // The next preset does not take the program's own file for the original.
    EXPECT_EQ((*apply_preset("balanced"))["backed_up"], Json::array());
    // A restore reports the created file it removed, and its second run finds nothing left to do.
    EXPECT_EQ(restore_setup_backups()->dump(), Json::array({demo.fivem_cfg.string()}).dump());
    EXPECT_FALSE(fs::exists(demo.fivem_cfg)) << "the created file goes";
    EXPECT_FALSE(fs::exists(demo.citizenfx)) << "and the folder made for it, left empty";
    EXPECT_TRUE(test::listed(backups).empty());
    EXPECT_EQ(restore_setup_backups()->dump(), "[]");
}

// FiveM writes its own fivem.cfg over the one the program created.
const std::string fivem_own_cfg = [] {
    std::string text = "seta \"str_maxVehicleTextureRes\" \"512\"\n";
    // Starts from one convar line and appends numbered bind lines (F0, F1, ...) until the text is
    // at least 24 * 1024 = 24576 bytes. The result differs in content and size from the three-line
    // file potato writes.
    for (int i = 0; text.size() < 24 * 1024; ++i) text += "bind keyboard \"F" + std::to_string(i) + "\" \"say hi\"\n";
    return text;
}();

// Once the created file holds other bytes and its folder holds another file, a restore deletes
// neither. It drops the manifest entry instead.
TEST(ApplyPreset, CreatedCfgRewrittenByFivemIsLeftToIt) {
    TestMachine machine;
    const DemoPaths demo = test::demo_paths(machine);
    fs::remove_all(demo.citizenfx);
    ASSERT_TRUE(apply_preset("potato").has_value());
    write_file(demo.fivem_cfg, fivem_own_cfg);
    write_file(demo.citizenfx / "CitizenFX.ini", "[Game]\n");

    EXPECT_EQ(restore_setup_backups()->dump(), "[]") << "nothing restored, nothing removed";
    EXPECT_EQ(read_file(demo.fivem_cfg), fivem_own_cfg);
    EXPECT_TRUE(test::listed(machine.data_dir() / "backup").empty()) << "forgotten: it is FiveM's now";

    // Edited later, it is backed up first and comes back as FiveM wrote it.
    EXPECT_EQ((*apply_preset("balanced"))["backed_up"], Json::array({demo.fivem_cfg.string()}));
    EXPECT_EQ(restore_setup_backups()->dump(), Json::array({demo.fivem_cfg.string()}).dump());
    EXPECT_EQ(read_file(demo.fivem_cfg), fivem_own_cfg);
}

// Only the file is removed here, so the folder existed before apply and must survive the restore.
TEST(ApplyPreset, CreatedCfgRewrittenByFivemBeforeTheNextApplyIsBackedUp) {
    TestMachine machine;
    const DemoPaths demo = test::demo_paths(machine);
    fs::remove(demo.fivem_cfg);
    ASSERT_TRUE(apply_preset("potato").has_value());
    write_file(demo.fivem_cfg, fivem_own_cfg);

    // FiveM's rewrite happened before this apply, so quality backs up the rewritten file rather
    // than trusting the created record.
    EXPECT_EQ((*apply_preset("quality"))["backed_up"], Json::array({demo.fivem_cfg.string()}));
    ASSERT_TRUE(restore_setup_backups().has_value());
    EXPECT_EQ(read_file(demo.fivem_cfg), fivem_own_cfg) << "FiveM's binds are not lost";
    EXPECT_TRUE(fs::is_directory(demo.citizenfx));
}

TEST(ApplyPreset, NothingIsWrittenBesideTheCurrentFolder) {
    TestMachine machine;
    const DemoPaths demo = test::demo_paths(machine);
    const std::string settings_before = read_file(demo.settings_xml);
    machine.machine().update("machine.json", [](nlohmann::json& m) {
        m["env"].erase("APPDATA");
        m["known_folders"].erase("documents");
    });
    const norvik::test::TempDir cwd;
    write_file(cwd.path() / "Rockstar Games" / "GTA V" / "settings.xml", "<ShadowQuality value=\"3\" />");
    const fs::path previous = fs::current_path();
    fs::current_path(cwd.path());
    const CommandResult result = apply_preset("potato");
    const CommandResult budget = apply_auto_budget();
    // The working directory is put back before any ASSERT can return early. Otherwise the process
    // would still be inside the temporary folder when it is removed.
    fs::current_path(previous);

    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->dump(), "{\"changed\":[],\"backed_up\":[]}");
    ASSERT_TRUE(budget.has_value()) << budget.error();
    EXPECT_EQ(budget->dump(), "{\"changed\":[],\"backed_up\":[]}");
    EXPECT_FALSE(fs::exists(cwd.path() / "CitizenFX"));
    EXPECT_EQ(read_file(cwd.path() / "Rockstar Games" / "GTA V" / "settings.xml"), "<ShadowQuality value=\"3\" />");
    EXPECT_EQ(read_file(demo.settings_xml), settings_before);
    EXPECT_FALSE(fs::exists(machine.data_dir() / "backup"));
}

TEST(ApplyPreset, UnknownIdsTouchNothing) {
    TestMachine machine;
    // Ids match exactly: case, surrounding blanks and the empty string all count. "auto" is named
    // only by the automatic budget.
    for (const char* id : {"Potato", "auto", "", "balanced "}) {
        // Each rejected id writes nothing and records no preset.
        EXPECT_EQ(apply_preset(id).error(), "Unknown preset") << id;
    }
    EXPECT_FALSE(fs::exists(machine.data_dir() / "backup"));
    EXPECT_EQ(session_get("preset"), std::nullopt);
}

// Tiers in MiB: 12000 and up gives 12/4096/2048, 7500–11999 gives 10/2048/1024, 5500–7499 gives
// 7/2048/1024, 3500–5499 gives 4/1024/512, and below that 0/512/256. Each boundary is checked on
// both sides, with 0 at the bottom.
TEST(VramBudget, TierBoundaries) {
    struct Case {
        std::uint64_t mb;
        const char* scale;
        const char* res;
        const char* rgba;
    };
    const Case cases[] = {
        {24576, "12", "4096", "2048"}, {12000, "12", "4096", "2048"}, {11999, "10", "2048", "1024"},
        {7500, "10", "2048", "1024"},  {7499, "7", "2048", "1024"},   {5500, "7", "2048", "1024"},
        {5499, "4", "1024", "512"},    {3500, "4", "1024", "512"},    {3499, "0", "512", "256"},
        {0, "0", "512", "256"},
    };
    for (const Case& c : cases) {
        // The convars come back in this order, with vid_budgetScale first, and the comparison is
        // order-sensitive.
        const std::vector<Setting> expected{
            {"vid_budgetScale", c.scale}, {"str_maxVehicleTextureRes", c.res}, {"str_maxVehicleTextureResRgba", c.rgba}};
        EXPECT_EQ(vram_budget_convars(c.mb), expected) << c.mb;
    }
}

TEST(ApplyAutoBudget, AppendsInTierOrderAndNeedsVram) {
    TestMachine machine;
    const DemoPaths demo = test::demo_paths(machine);
    // The file has no trailing newline, so the first appended line must start with one.
    write_file(demo.fivem_cfg, "seta \"cl_drawFPS\" \"1\"");
    // The registry value is the adapter memory in bytes: 12000 << 20 is 12000 MiB, the lowest
    // value of the top tier.
    machine.winsim({"reg", "set",
                    "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e968-e325-11ce-bfc1-08002be10318}\\0000",
                    "HardwareInformation.qwMemorySize", "REG_QWORD", std::to_string(12000ull << 20)});
    const CommandResult result = apply_auto_budget();
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ((*result)["backed_up"], Json::array({demo.fivem_cfg.string()}));
    EXPECT_EQ(read_file(demo.fivem_cfg),
              "seta \"cl_drawFPS\" \"1\"\nseta \"vid_budgetScale\" \"12\"\nseta \"str_maxVehicleTextureRes\" \"4096\"\n"
              "seta \"str_maxVehicleTextureResRgba\" \"2048\"\n");
    EXPECT_EQ(test::listed(machine.data_dir() / "backup").size(), 1u) << "the settings file is not touched";

    // A machine built from an empty description has no memory size for apply_auto_budget to read.
    TestMachine bare({});
    // The failure happens before any backup folder is made.
    EXPECT_EQ(apply_auto_budget().error(), "Could not read GPU VRAM");
    EXPECT_FALSE(fs::exists(bare.data_dir() / "backup"));
}

}  // namespace
}  // namespace norvik::setup
