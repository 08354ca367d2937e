/*
 * Tests app_data_dir and the session store built on it, each inside a fresh TestMachine.
 * app_data_dir yields a Norvik folder under roaming app data, creating it and moving a legacy
 * Hornbeam folder into it only when Norvik is not present and Hornbeam resolves to a folder.
 * session_get returns string members of session.json; session_set takes session.lock, rewrites the
 * whole object as compact JSON with sorted keys, keeps members it does not use with their exact
 * text, and saves unreadable contents to a numbered damaged copy before replacing them. Reads go
 * on without the lock, while a failed lock or read leaves the file untouched and returns an error.
 */
#include "common/data_dir.hpp"
#include "common/session_store.hpp"

#include "../support/test_machine.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace norvik {
namespace {

namespace fs = std::filesystem;

// The machine's roaming application-data folder, from machine.json.
fs::path roaming_folder(const test::TestMachine& machine) {
    return machine.machine().settings()["known_folders"]["roaming_app_data"].get<std::string>();
}

class DataDirTest : public ::testing::Test {
protected:
    // Each test gets its own machine, so the roaming folder starts without a Norvik folder, as the
    // first test asserts.
    test::TestMachine machine{std::vector<std::string>{}};
    fs::path roaming = roaming_folder(machine);
    fs::path norvik = roaming / "Norvik";
    fs::path hornbeam = roaming / "Hornbeam";
};

TEST_F(DataDirTest, CreatesTheFolderInRoamingAppData) {
    ASSERT_FALSE(fs::exists(norvik));
    EXPECT_EQ(app_data_dir(), norvik);
    EXPECT_TRUE(fs::is_directory(norvik));
    EXPECT_EQ(app_data_dir(), norvik);  // an existing folder is no error
}

TEST_F(DataDirTest, MovesALegacyFolderWithItsContents) {
    test::write_file(hornbeam / "journal.json", "[{\"kind\":\"PowerPlan\"}]");
    test::write_file(hornbeam / "backup" / "manifest.json", "{}");

    EXPECT_EQ(app_data_dir(), norvik);
    // symlink_status, so even a leftover link named Hornbeam would count as not moved.
    EXPECT_FALSE(fs::exists(fs::symlink_status(hornbeam)));
    EXPECT_EQ(test::read_file(norvik / "journal.json"), "[{\"kind\":\"PowerPlan\"}]");
    EXPECT_EQ(test::read_file(norvik / "backup" / "manifest.json"), "{}");
}

// Norvik takes precedence; the two folders keep their own files and are not merged.
TEST_F(DataDirTest, LeavesTheLegacyFolderWhenTheDataFolderExists) {
    test::write_file(norvik / "session.json", "{\"preset\":\"quality\"}");
    test::write_file(hornbeam / "session.json", "{\"preset\":\"potato\"}");

    EXPECT_EQ(app_data_dir(), norvik);
    EXPECT_EQ(test::read_file(norvik / "session.json"), "{\"preset\":\"quality\"}");
    EXPECT_EQ(test::read_file(hornbeam / "session.json"), "{\"preset\":\"potato\"}");
}

TEST(DataDir, MovesOnlyWhatIsAFolderWithLinksFollowed) {
    struct Case {
        const char* what;
        void (*make)(const fs::path& roaming);
        bool moved;
    };
    // Only a path that is a folder after following links is moved; a plain file, a dangling link
    // and a link to a file stay as they were, compared by their link-level type.
    const Case cases[] = {
        {"plain file", [](const fs::path& r) { test::write_file(r / "Hornbeam", "x"); }, false},
        {"dangling link",
         [](const fs::path& r) { fs::create_directory_symlink(r / "gone", r / "Hornbeam"); }, false},
        {"link to a file",
         [](const fs::path& r) {
             test::write_file(r / "target.txt", "x");
             fs::create_symlink(r / "target.txt", r / "Hornbeam");
         },
         false},
        {"link to a folder",
         [](const fs::path& r) {
             test::write_file(r / "elsewhere" / "journal.json", "[]");
             fs::create_directory_symlink(r / "elsewhere", r / "Hornbeam");
         },
         true},
    };
    for (const Case& c : cases) {
        // A new machine per case so the roaming folder starts empty each time.
        test::TestMachine fresh(std::vector<std::string>{});
        const fs::path base = roaming_folder(fresh);
        c.make(base);
        const fs::file_type before = fs::symlink_status(base / "Hornbeam").type();

        EXPECT_EQ(app_data_dir(), base / "Norvik") << c.what;
        EXPECT_TRUE(fs::is_directory(base / "Norvik")) << c.what;
        if (c.moved) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(base / "Hornbeam"))) << c.what;
            EXPECT_EQ(test::read_file(base / "Norvik" / "journal.json"), "[]") << c.what;
        } else {
            EXPECT_EQ(fs::symlink_status(base / "Hornbeam").type(), before) << c.what;
            // Norvik is still created, but left empty.
            EXPECT_TRUE(fs::is_empty(base / "Norvik")) << c.what;
        }
    }
}

// A link at the Norvik name counts as present even when dangling, so nothing is moved.
TEST_F(DataDirTest, ADanglingLinkAsDataFolderStopsTheMigration) {
    fs::create_directory_symlink(roaming / "gone", norvik);
    test::write_file(hornbeam / "journal.json", "[]");

    EXPECT_EQ(app_data_dir(), norvik);
    EXPECT_EQ(test::read_file(hornbeam / "journal.json"), "[]");
}

TEST_F(DataDirTest, FallsBackToTheCurrentFolderWithoutRoamingAppData) {
    machine.machine().update("machine.json",
                             [](nlohmann::json& m) { m["known_folders"].erase("roaming_app_data"); });
    const test::TempDir cwd;
    const fs::path previous = fs::current_path();
    // The folder is checked before the working folder is restored, since the answer is a relative
    // path.
    fs::current_path(cwd.path());
    const fs::path dir = app_data_dir();
    const bool created = fs::is_directory(cwd.path() / "Norvik");
    fs::current_path(previous);

    EXPECT_EQ(dir, fs::path(".") / "Norvik");
    EXPECT_TRUE(created);
}

class SessionStoreTest : public ::testing::Test {
protected:
    test::TestMachine machine{std::vector<std::string>{}};
    fs::path folder = roaming_folder(machine) / "Norvik";
    fs::path file = folder / "session.json";

    void write(const std::string& bytes) const { test::write_file(file, bytes); }
    std::string read() const { return test::read_file(file); }
    void set(std::string_view key, std::string_view value) const {
        // Fails the test with the error text when storing is refused; tests that expect a refusal
        // call session_set directly.
        const auto stored = session_set(key, value);
        EXPECT_TRUE(stored) << stored.error();
    }
    // Names in the data folder, so that a leftover temporary file shows.
    std::vector<std::string> folder_names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(SessionStoreTest, SetWritesCompactSortedJsonAndLeavesNoTemporaryFile) {
    EXPECT_EQ(session_get("preset"), std::nullopt);
    EXPECT_FALSE(fs::exists(file));

    set("ramdisk_letter", "R");
    set("auto_boost", "1");
    // Keys come out sorted, not in the order they were set.
    EXPECT_EQ(read(), "{\"auto_boost\":\"1\",\"ramdisk_letter\":\"R\"}");
    set("auto_boost", "0");
    EXPECT_EQ(read(), "{\"auto_boost\":\"0\",\"ramdisk_letter\":\"R\"}");
    EXPECT_EQ(session_get("auto_boost"), "0");
    EXPECT_EQ(session_get("ramdisk_letter"), "R");
    // Keys are case-sensitive.
    EXPECT_EQ(session_get("Auto_boost"), std::nullopt);
    // session.lock stays after a store, and no temporary file remains.
    EXPECT_EQ(folder_names(), (std::vector<std::string>{"session.json", "session.lock"}));
}

TEST_F(SessionStoreTest, KeepsUnknownMembersAndMembersOfOtherTypesAsTheyAre) {
    write("{ \"zeta\" : [1, {\"b\": null, \"s\": \"a b\"}],\"auto_boost\":true,\"n\":1.50e2,\"Upper\":\"x\"}");
    // Only string members are returned; a boolean, a number or an array under a key reads as
    // absent.
    EXPECT_EQ(session_get("auto_boost"), std::nullopt);
    EXPECT_EQ(session_get("n"), std::nullopt);
    EXPECT_EQ(session_get("zeta"), std::nullopt);

    set("preset", "potato");
    // Other members keep their exact text, such as 1.50e2, and sort with the rest by byte value,
    // which puts "Upper" first.
    EXPECT_EQ(read(), "{\"Upper\":\"x\",\"auto_boost\":true,\"n\":1.50e2,\"preset\":\"potato\","
                      "\"zeta\":[1,{\"b\":null,\"s\":\"a b\"}]}");
    set("auto_boost", "1");
    EXPECT_EQ(read(), "{\"Upper\":\"x\",\"auto_boost\":\"1\",\"n\":1.50e2,\"preset\":\"potato\","
                      "\"zeta\":[1,{\"b\":null,\"s\":\"a b\"}]}");
}

TEST_F(SessionStoreTest, ReadsAFileThatIsNotAnObjectAsEmptyAndReplacesIt) {
    // Each reads as empty: not an object, truncated, trailing data, invalid UTF-8 in a value or a
    // key, a byte order mark, single quotes, a comment, a number beyond double range, a trailing
    // comma, or a trailing NUL.
    const std::string contents[] = {
        "[\"preset\",\"quality\"]",
        "\"quality\"",
        "null",
        "42",
        "",
        "{\"preset\":\"quality\"",
        "{\"preset\":\"quality\"} {}",
        "{\"preset\":\"quality\"}x",
        "{\"preset\":\"qu\xFFlity\"}",
        "{\"qu\xFFlity\":\"preset\"}",
        "\xEF\xBB\xBF{\"preset\":\"quality\"}",
        "{'preset':'quality'}",
        "{\"preset\":\"quality\"} // note",
        "{\"preset\":\"quality\",\"n\":1e400}",
        "{\"preset\":\"quality\",}",
        std::string("{\"preset\":\"quality\"}\0", 21),
    };
    int copies = 0;
    for (const std::string& content : contents) {
        write(content);
        EXPECT_EQ(session_get("preset"), std::nullopt) << content;
        set("auto_boost", "1");
        EXPECT_EQ(read(), "{\"auto_boost\":\"1\"}") << content;
        // An empty file gets no damaged copy, so the numbering skips it.
        if (content.empty()) continue;
        // Its bytes are kept first, each in a copy of its own.
        const fs::path copy = folder / ("session.damaged-" + std::to_string(++copies) + ".json");
        EXPECT_EQ(test::read_file(copy), content);
    }
    // Copies are numbered from 1 without gaps, no extra one is made, and the first is never
    // overwritten.
    EXPECT_FALSE(fs::exists(folder / ("session.damaged-" + std::to_string(copies + 1) + ".json")));
    EXPECT_EQ(test::read_file(folder / "session.damaged-1.json"), contents[0]) << "never written over";
}

TEST_F(SessionStoreTest, ADamagedStoresCopyPassesNamesInUse) {
    write("{\"preset\":\"quality\"");
    // An entry already holding the first name makes the copy take the next free number.
    fs::create_directory(folder / "session.damaged-1.json");
    set("auto_boost", "1");
    EXPECT_TRUE(fs::is_directory(folder / "session.damaged-1.json"));
    EXPECT_EQ(test::read_file(folder / "session.damaged-2.json"), "{\"preset\":\"quality\"");
}

TEST_F(SessionStoreTest, AcceptsWhiteSpaceAroundTheObjectAndTakesTheLastDuplicate) {
    // White space around the object is accepted; the later duplicate wins and only it is written
    // back.
    write(" \t\r\n{\"preset\":\"potato\",\"preset\":\"quality\"}\n\n");
    EXPECT_EQ(session_get("preset"), "quality");
    set("auto_boost", "1");
    EXPECT_EQ(read(), "{\"auto_boost\":\"1\",\"preset\":\"quality\"}");
}

TEST_F(SessionStoreTest, KeepsTextOutsideAsciiExactlyAndReplacesInvalidBytes) {
    // Valid multi-byte UTF-8 plus quote, backslash and tab; the file escapes the last three and
    // stores other bytes unchanged.
    const std::string value = "Gr\xC3\xBC\xC3\x9F" "e \xE6\xBC\xA2 \xF0\x9F\x98\x80 \"q\" \\ \t";
    set("preset", value);
    EXPECT_EQ(session_get("preset"), value);
    EXPECT_EQ(read(), "{\"preset\":\"Gr\xC3\xBC\xC3\x9F" "e \xE6\xBC\xA2 \xF0\x9F\x98\x80 \\\"q\\\" \\\\ \\t\"}");

    set("preset", "a\xFF" "b");
    // The invalid byte is stored as a replacement sequence, so the value read back differs from
    // the one set.
    EXPECT_EQ(session_get("preset"), "a\xEF\xBF\xBD" "b");
}

TEST_F(SessionStoreTest, ADeeplyNestedFileIsReadAndRewrittenWithoutACrash) {
    // Arrays and objects 100000 levels deep must be parsed and written back unchanged.
    constexpr std::size_t depth = 100000;
    const std::string arrays = std::string(depth, '[') + std::string(depth, ']');
    std::string objects;
    for (std::size_t i = 0; i < depth; ++i) objects += "{\"a\":";
    objects += "1" + std::string(depth, '}');
    write("{\"deep\":" + arrays + ",\"nest\":" + objects + ",\"preset\":\"potato\"}");

    EXPECT_EQ(session_get("preset"), "potato");
    set("auto_boost", "1");
    EXPECT_EQ(read(), "{\"auto_boost\":\"1\",\"deep\":" + arrays + ",\"nest\":" + objects +
                          ",\"preset\":\"potato\"}");
}

TEST_F(SessionStoreTest, AFailedStoreIsReportedAndChangesNothing) {
    set("preset", "potato");

    fs::create_directory(folder / "session.lock.d");
    fs::remove(folder / "session.lock");
    fs::rename(folder / "session.lock.d", folder / "session.lock");  // the lock cannot be opened
    auto stored = session_set("preset", "quality");
    ASSERT_FALSE(stored);
    // The error names the setting and adds the lock failure; the file keeps its earlier value.
    EXPECT_TRUE(stored.error().starts_with("the setting preset was not stored: cannot lock the settings: "))
        << stored.error();
    EXPECT_EQ(read(), "{\"preset\":\"potato\"}");
    EXPECT_EQ(session_get("preset"), "potato") << "reading goes on without the lock";
    fs::remove(folder / "session.lock");

    fs::remove(file);
    test::write_file(file / "keep", "x");  // session.json is a folder: it is not read, nor replaced
    stored = session_set("preset", "quality");
    ASSERT_FALSE(stored);
    EXPECT_TRUE(stored.error().starts_with("the setting preset was not stored: cannot read ")) << stored.error();
    // A session.json that is a folder reads as absent, yet storing fails instead of replacing it.
    EXPECT_EQ(session_get("preset"), std::nullopt);
    EXPECT_EQ(test::read_file(file / "keep"), "x");
    // No damaged copy is made for the folder, and no temporary file is left behind.
    EXPECT_EQ(folder_names(), (std::vector<std::string>{"session.json", "session.lock"}));
}

}  // namespace
}  // namespace norvik
