// A preset on the simulated machine changes in players' own game files only
// the values it reports, and the restore brings the files back byte for byte.
#include "setup_fixture.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace norvik::setup {
namespace {

using norvik::test::read_file;
using norvik::test::write_file;
using test::OrderedJson;
using test::TestMachine;

// Runs apply_preset balanced on the simulated machine against a hand-made fivem.cfg and
// settings.xml. It checks that the answer lists exactly the values that changed and that each file
// differs only in those values. It then runs restore_setup_backups and expects both files back
// byte for byte. The texts hold traps: a second statement and a comment on a convar's line, an
// indented line, an xvalue attribute, and value="9" inside another attribute's quotes. Only each
// element's real value attribute and each variable's own statement may change.
TEST(GameFileEdits, OnlyTheVariablesStatementAndTheRealValueAttributeChange) {
    TestMachine machine;
    const test::DemoPaths demo = test::demo_paths(machine);
    const std::string cfg =
        "seta \"cl_drawFPS\" \"0\"\r\n"
        "seta \"vid_budgetScale\" \"6\"; bind keyboard F7 \"e dance\" // dance key\r\n"
        "  seta \"str_maxVehicleTextureRes\" \"2048\" // sharp cars\r\n";
    const std::string xml =
        "<Settings>\r\n  <graphics>\r\n"
        "    <SSAO xvalue=\"5\" value=\"2\" />\r\n"
        "    <ShadowQuality note='old value=\"9\"' value=\"2\" />\r\n"
        "  </graphics>\r\n</Settings>\r\n";
    write_file(demo.fivem_cfg, cfg);
    write_file(demo.settings_xml, xml);

    const test::Answer applied = test::invoke_one(machine, "apply_preset", "{\"id\":\"balanced\"}");
    ASSERT_TRUE(applied.ok) << applied.line;
    // vid_budgetScale already holds 6, so it is absent from changed, and its line, with the bind
    // and comment after it, stays the same. str_maxVehicleTextureResRgba has no line, so it is
    // appended with the file's CRLF ending.
    EXPECT_EQ(applied.value["changed"],
              OrderedJson({"settings: ShadowQuality=1", "settings: SSAO=1", "convar: str_maxVehicleTextureRes=1024",
                           "convar: str_maxVehicleTextureResRgba=512"}))
        << "vid_budgetScale is 6 already";
    EXPECT_EQ(read_file(demo.fivem_cfg),
              "seta \"cl_drawFPS\" \"0\"\r\n"
              "seta \"vid_budgetScale\" \"6\"; bind keyboard F7 \"e dance\" // dance key\r\n"
              "  seta \"str_maxVehicleTextureRes\" \"1024\" // sharp cars\r\n"
              "seta \"str_maxVehicleTextureResRgba\" \"512\"\r\n");
    EXPECT_EQ(read_file(demo.settings_xml),
              "<Settings>\r\n  <graphics>\r\n"
              "    <SSAO xvalue=\"5\" value=\"1\" />\r\n"
              "    <ShadowQuality note='old value=\"9\"' value=\"1\" />\r\n"
              "  </graphics>\r\n</Settings>\r\n");

    ASSERT_TRUE(test::invoke_one(machine, "restore_setup_backups").ok);
    EXPECT_EQ(read_file(demo.fivem_cfg), cfg);
    EXPECT_EQ(read_file(demo.settings_xml), xml);
}

}  // namespace
}  // namespace norvik::setup
