// The backup folder: copy names, the manifest's layout and lenient reading,
// and backup_file's copy-once rule.
#include "setup/backup_manifest.hpp"

#include "../support/test_machine.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace norvik::setup {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

TEST(BackupFileName, HashThenFileName) {
    struct Case {
        std::string path;
        std::string expected;
    };
    const Case cases[] = {
        {"abc", "000000000b873285_abc"},
        {"", "0000000000001505_"},
        {"/games/cfg/", "bdb54a48da45ea35_"},  // no file name: nothing after "_"
    };
    for (const Case& c : cases) {
        EXPECT_EQ(backup_file_name(c.path), c.expected) << c.path;
    }
}

TEST(BackupFileName, SameFileNameInTwoFoldersDiffersInTheHash) {
    const std::string a = backup_file_name("/one/fivem.cfg");
    const std::string b = backup_file_name("/two/fivem.cfg");
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.ends_with("_fivem.cfg"));
    EXPECT_EQ(a.substr(16), b.substr(16));
}

TEST(ManifestText, Layout) {
    struct Case {
        BackupManifest manifest;
        std::string expected;
    };
    const Case cases[] = {
        {{}, "{}"},
        {{{"/a/x.cfg", "1_x.cfg"}}, "{\n  \"/a/x.cfg\": \"1_x.cfg\"\n}"},
        // Keys in byte order, whatever order they were added in.
        {{{"b", "2"}, {"B", "1"}, {"a", "3"}}, "{\n  \"B\": \"1\",\n  \"a\": \"3\",\n  \"b\": \"2\"\n}"},
        {{{"C:\\Users\\me\\fivem.cfg", "h_fivem.cfg"}},
         "{\n  \"C:\\\\Users\\\\me\\\\fivem.cfg\": \"h_fivem.cfg\"\n}"},
        {{{std::string("q\"\b\t\n\f\r\x01\x1f\x7f", 10), "v"}},
         "{\n  \"q\\\"\\b\\t\\n\\f\\r\\u0001\\u001f\x7f\": \"v\"\n}"},
        {{{"caf\xC3\xA9", "\xE2\x82\xAC"}}, "{\n  \"caf\xC3\xA9\": \"\xE2\x82\xAC\"\n}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(manifest_text(c.manifest), c.expected);
    }
}

TEST(LoadManifest, ReadsObjectsOfStringsAndNothingElse) {
    struct Case {
        const char* name;
        std::string content;
        BackupManifest expected;
    };
    const Case cases[] = {
        {"written_layout", "{\n  \"/a\": \"x\",\n  \"/b\": \"y\"\n}", {{"/a", "x"}, {"/b", "y"}}},
        {"compact_with_white_space_around", " \r\n\t{\"/a\":\"x\"} \n", {{"/a", "x"}}},
        {"duplicate_key_keeps_last", "{\"/a\":\"x\",\"/a\":\"z\"}", {{"/a", "z"}}},
        {"empty_object", "{}", {}},
        {"not_json", "{\"/a\": ", {}},
        {"array", "[\"/a\"]", {}},
        {"value_not_string", "{\"/a\":\"x\",\"/b\":1}", {}},
        {"trailing_text", "{\"/a\":\"x\"} x", {}},
        {"byte_order_mark", "\xEF\xBB\xBF{\"/a\":\"x\"}", {}},
        {"invalid_utf8", "{\"/a\":\"\xFF\"}", {}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_file(dir.path() / "manifest.json", c.content);
        EXPECT_EQ(load_manifest(dir.path()), c.expected) << c.name;
    }
    TempDir empty;
    EXPECT_TRUE(load_manifest(empty.path()).empty()) << "missing file";
}

TEST(LoadManifest, ReadsBackWhatManifestTextWrites) {
    const BackupManifest manifest{{"C:\\a\\b.xml", "1_b.xml"}, {"tab\there", "2"}, {"\xC3\xA9", "3"}};
    TempDir dir;
    write_file(dir.path() / "manifest.json", manifest_text(manifest));
    EXPECT_EQ(load_manifest(dir.path()), manifest);
}

class BackupFile : public testing::Test {
protected:
    TempDir dir;
    fs::path folder = dir.path() / "data" / "backup";
    fs::path file = dir.path() / "game" / "fivem.cfg";
    void SetUp() override { write_file(file, "first\n"); }
};

TEST_F(BackupFile, CopiesOnceAndListsTheCopy) {
    ASSERT_EQ(backup_file(folder, file), true);
    const std::string copy = backup_file_name(file);
    EXPECT_EQ(read_file(folder / copy), "first\n");
    EXPECT_EQ(read_file(folder / "manifest.json"), manifest_text({{file.string(), copy}}));
    EXPECT_FALSE(fs::exists(folder / "manifest.tmp"));

    write_file(file, "second\n");
    EXPECT_EQ(backup_file(folder, file), false);
    EXPECT_EQ(read_file(folder / copy), "first\n") << "the first copy is never refreshed";

    fs::remove(folder / copy);
    EXPECT_EQ(backup_file(folder, file), false) << "listed paths are not copied again";
    EXPECT_FALSE(fs::exists(folder / copy));
}

TEST_F(BackupFile, BrokenManifestStartsOverWithOnlyTheNewEntry) {
    fs::create_directories(folder);
    write_file(folder / "manifest.json", "not json");
    ASSERT_EQ(backup_file(folder, file), true);
    EXPECT_EQ(load_manifest(folder), (BackupManifest{{file.string(), backup_file_name(file)}}));
}

TEST_F(BackupFile, FailuresCarryTheOsErrorText) {
    const auto missing = backup_file(folder, dir.path() / "game" / "absent.cfg");
    ASSERT_FALSE(missing.has_value());
    EXPECT_TRUE(missing.error().ends_with("(os error 2)")) << missing.error();
    EXPECT_TRUE(load_manifest(folder).empty()) << "nothing listed for a failed copy";

    write_file(dir.path() / "blocker", "a file where the folder should be");
    const auto no_folder = backup_file(dir.path() / "blocker" / "backup", file);
    ASSERT_FALSE(no_folder.has_value());
    EXPECT_NE(no_folder.error().find("(os error "), std::string::npos);
}

}  // namespace
}  // namespace norvik::setup
