// The backup folder: copy names, the manifest's layout, its typed entries,
// damaged manifests, and backup_file's copy-once rule.
#include "setup/backup_manifest.hpp"

#include "setup_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace norvik::setup {
namespace {

namespace fs = std::filesystem;
using norvik::test::read_file;
using norvik::test::TempDir;
using norvik::test::write_file;
using test::copies;
using test::listed;

// A name is 16 lowercase hex digits of a hash of the whole path string, then '_', then the path's
// file name. The hash is zero-padded, and a path ending in a separator has an empty file name.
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
    // substr(16) starts at the '_'. The two names share that suffix and differ only in the hash,
    // because the full paths differ.
    EXPECT_EQ(a.substr(16), b.substr(16));
}

// manifest_text writes one key per line with a two-space indent and no trailing newline. Keys are
// sorted by byte value, so 'B' comes before 'a'. An empty manifest is written as "{}".
TEST(ManifestText, Layout) {
    struct Case {
        BackupManifest manifest;
        std::string expected;
    };
    const Case cases[] = {
        {{}, "{}"},
        {copies({{"/a/x.cfg", "1_x.cfg"}}), "{\n  \"/a/x.cfg\": \"1_x.cfg\"\n}"},
        // Keys in byte order, whatever order they were added in.
        {copies({{"b", "2"}, {"B", "1"}, {"a", "3"}}), "{\n  \"B\": \"1\",\n  \"a\": \"3\",\n  \"b\": \"2\"\n}"},
        {copies({{"C:\\Users\\me\\fivem.cfg", "h_fivem.cfg"}}),
         "{\n  \"C:\\\\Users\\\\me\\\\fivem.cfg\": \"h_fivem.cfg\"\n}"},
        {copies({{std::string("q\"\b\t\n\f\r\x01\x1f\x7f", 10), "v"}}),
         "{\n  \"q\\\"\\b\\t\\n\\f\\r\\u0001\\u001f\x7f\": \"v\"\n}"},
        {copies({{"caf\xC3\xA9", "\xE2\x82\xAC"}}), "{\n  \"caf\xC3\xA9\": \"\xE2\x82\xAC\"\n}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(manifest_text(c.manifest), c.expected);
    }
}

// Every stored value reads as one typed entry and is written back as it was.
TEST(ManifestEntry, StoredValuesReadAsTypedEntries) {
    // In these cases a value after "created:" reads as a CreatedFile, and so does the empty value,
    // as a CreatedFile with an empty name. "created folder" reads as a CreatedFolder and anything
    // else as a BackupCopy. Reading does not check names, so "../outside" is a copy entry.
    const struct {
        std::string stored;
        ManifestEntry entry;
    } cases[] = {
        {"0123_fivem.cfg", BackupCopy{"0123_fivem.cfg"}},
        {"created:0123_fivem.cfg", CreatedFile{"0123_fivem.cfg"}},
        {"", CreatedFile{""}},
        {"created folder", CreatedFolder{}},
        {"../outside", BackupCopy{"../outside"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(entry_of(c.stored), c.entry) << c.stored;
        // stored_text is the reverse: each entry writes back the exact string it was read from.
        EXPECT_EQ(stored_text(c.entry), c.stored);
    }
    // is_plain_name refuses the empty name, "." and "..", any '/' or '\\' separator, a drive
    // prefix and an absolute path.
    for (const char* name : {"", ".", "..", "../x", "a/b", "a\\b", "C:x", "/abs"}) {
        EXPECT_FALSE(is_plain_name(name)) << name;
    }
    EXPECT_TRUE(is_plain_name("0123_fivem.cfg"));
    EXPECT_FALSE(names_are_plain(CreatedFile{"/abs/record"}));
    // names_are_plain accepts a CreatedFile with an empty name, although is_plain_name("") is
    // false.
    EXPECT_TRUE(names_are_plain(CreatedFile{""}));
}

// For a file that reads but does not parse as a JSON object of strings, read_manifest still
// succeeds. It returns an empty manifest, with `damaged` holding the file's exact bytes.
TEST(ReadManifest, ObjectsOfStringsAreWholeAnythingElseIsDamaged) {
    struct Case {
        const char* name;
        std::string content;
        std::optional<BackupManifest> expected;  // none: damaged
    };
    // Whitespace around the object is allowed, and a repeated key keeps its last value. A byte
    // order mark, invalid UTF-8, trailing text, a cut file, a non-string value, an array and an
    // empty file all count as damaged.
    const Case cases[] = {
        {"written_layout", "{\n  \"/a\": \"x\",\n  \"/b\": \"y\"\n}", copies({{"/a", "x"}, {"/b", "y"}})},
        {"compact_with_white_space_around", " \r\n\t{\"/a\":\"x\"} \n", copies({{"/a", "x"}})},
        {"duplicate_key_keeps_last", "{\"/a\":\"x\",\"/a\":\"z\"}", copies({{"/a", "z"}})},
        {"empty_object", "{}", BackupManifest{}},
        {"cut", "{\n  \"/a\": \"x\"\n", std::nullopt},
        {"not_json", "{\"/a\": ", std::nullopt},
        {"array", "[\"/a\"]", std::nullopt},
        {"value_not_string", "{\"/a\":\"x\",\"/b\":1}", std::nullopt},
        {"trailing_text", "{\"/a\":\"x\"} x", std::nullopt},
        {"byte_order_mark", "\xEF\xBB\xBF{\"/a\":\"x\"}", std::nullopt},
        {"invalid_utf8", "{\"/a\":\"\xFF\"}", std::nullopt},
        {"empty_file", "", std::nullopt},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_file(dir.path() / "manifest.json", c.content);
        const auto read = read_manifest(dir.path());
        ASSERT_TRUE(read.has_value()) << c.name;
        if (c.expected) {
            EXPECT_EQ(read->manifest, *c.expected) << c.name;
            EXPECT_FALSE(read->damaged) << c.name;
        } else {
            EXPECT_TRUE(read->manifest.empty()) << c.name;
            // damaged holds the exact bytes, which backup_file later saves under a
            // manifest.damaged-N.json name.
            EXPECT_EQ(read->damaged, c.content) << c.name;
        }
    }
    TempDir empty;
    const auto missing = read_manifest(empty.path());
    ASSERT_TRUE(missing.has_value());
    EXPECT_TRUE(missing->manifest.empty() && !missing->damaged) << "a missing file is no backups";
}

TEST(ReadManifest, ReadsBackWhatManifestTextWrites) {
    // Mixes all three entry kinds with backslashes, a tab and UTF-8, so the written text must
    // parse back to the same manifest.
    BackupManifest manifest = copies({{"C:\\a\\b.xml", "1_b.xml"}, {"tab\there", "2"}, {"\xC3\xA9", "3"}});
    manifest["C:\\new\\fivem.cfg"] = CreatedFile{"4_fivem.cfg"};
    manifest["C:\\new"] = CreatedFolder{};
    TempDir dir;
    write_file(dir.path() / "manifest.json", manifest_text(manifest));
    EXPECT_EQ(listed(dir.path()), manifest);
}

// The file on disk holds "first\n", which differs from every byte string passed to backup_file, so
// a copy taken by reading the file again would show in the checks.
class BackupFile : public testing::Test {
protected:
    TempDir dir;
    fs::path folder = dir.path() / "data" / "backup";
    fs::path file = dir.path() / "game" / "fivem.cfg";
    std::string copy = backup_file_name(file);
    void SetUp() override { write_file(file, "first\n"); }

    // Sorted listing of the backup folder, used to check that no temporary file remains.
    std::vector<std::string> folder_names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        std::ranges::sort(names);
        return names;
    }
};

TEST_F(BackupFile, CopiesOnceFromTheBytesGivenAndListsTheCopy) {
    // true means a copy was made and listed; false means the file already had a backup, and the
    // copy is left as it is.
    ASSERT_EQ(backup_file(folder, file, "as read\n"), true);
    EXPECT_EQ(read_file(folder / copy), "as read\n") << "the bytes the caller read, not a second read";
    EXPECT_EQ(read_file(folder / "manifest.json"), manifest_text(copies({{file.string(), copy}})));
    EXPECT_EQ(folder_names(), (std::vector<std::string>{copy, "manifest.json"})) << "no temporary file stays";

    EXPECT_EQ(backup_file(folder, file, "second\n"), false);
    EXPECT_EQ(read_file(folder / copy), "as read\n") << "the first copy is never refreshed";

    fs::remove(folder / copy);
    // The manifest entry decides, not the copy on disk: a listed path stays backed up even when
    // its copy is gone.
    EXPECT_EQ(backup_file(folder, file, "third\n"), false) << "listed paths are not copied again";
    EXPECT_FALSE(fs::exists(folder / copy));
}

// A copy that stands in the folder unlisted (its manifest was lost, or its
// write failed) is the file's backup: never replaced, listed now.
TEST_F(BackupFile, AnUnlistedCopyIsTheBackup) {
    // A copy under the file's backup name with no manifest: backup_file returns false, keeps that
    // copy and lists it.
    write_file(folder / copy, "original\n");
    EXPECT_EQ(backup_file(folder, file, "edited\n"), false);
    EXPECT_EQ(read_file(folder / copy), "original\n");
    EXPECT_EQ(listed(folder), copies({{file.string(), copy}}));
}

// A manifest that does not parse is kept, each time in a copy of its own,
// and rebuilt; the copies in the folder stay the backups of their files.
TEST_F(BackupFile, DamagedManifestIsKeptAndRebuilt) {
    ASSERT_EQ(backup_file(folder, file, "original\n"), true);
    const std::string whole = read_file(folder / "manifest.json");
    // Two kinds of damage: the written manifest cut by its last byte, and valid JSON that is not
    // an object.
    const std::string damaged[] = {whole.substr(0, whole.size() - 1), "[]"};
    for (const std::string& bytes : damaged) {
        write_file(folder / "manifest.json", bytes);
        EXPECT_EQ(backup_file(folder, file, "edited\n"), false) << "backed up by the copy that stands";
    }

    // Each damaged manifest is saved under the next number, so the second does not overwrite the
    // first.
    EXPECT_EQ(read_file(folder / "manifest.damaged-1.json"), damaged[0]);
    EXPECT_EQ(read_file(folder / "manifest.damaged-2.json"), damaged[1]);
    EXPECT_EQ(read_file(folder / copy), "original\n") << "the copy is not replaced by the edited file";
    EXPECT_EQ(listed(folder), copies({{file.string(), copy}}));
}

TEST_F(BackupFile, FailuresCarryTheOsErrorText) {
    // A regular file where a parent folder belongs makes creating the backup folder fail with an
    // OS error.
    write_file(dir.path() / "blocker", "a file where the folder should be");
    const auto no_folder = backup_file(dir.path() / "blocker" / "backup", file, "x");
    ASSERT_FALSE(no_folder.has_value());
    EXPECT_NE(no_folder.error().find("(os error "), std::string::npos);

    // A folder named manifest.json cannot be read as a file. The error starts with the manifest's
    // name, and no copy is made.
    fs::create_directories(folder / "manifest.json");
    const auto unreadable = backup_file(folder, file, "x");
    ASSERT_FALSE(unreadable.has_value());
    EXPECT_TRUE(unreadable.error().starts_with("manifest.json: ")) << unreadable.error();
    EXPECT_FALSE(fs::exists(folder / copy)) << "nothing is copied while the manifest cannot be read";
}

}  // namespace
}  // namespace norvik::setup
