/*
 * Checks the journal file on a real temporary folder. journal_write puts the entries' text into
 * journal.json and creates any missing folders, and a failed write leaves the old state and no
 * temporary file behind. journal_load turns any unusable file into no entries, and journal_read
 * tells a missing journal from a damaged one and keeps the damaged text. journal_clear removes
 * only journal.json.
 */
#include "boost/journal.hpp"

#include "../support/test_machine.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace norvik::boost {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

const Entries two_entries{PowerPlan{"381b4222-f694-41f0-9685-ff5bb260df2e"}, Service{"BITS", true}};

TEST(JournalFile, WriteCreatesMissingFoldersAndLoadReadsItBack) {
    TempDir temp;
    const fs::path data_dir = temp.path() / "a" / "b" / "Norvik";
    ASSERT_TRUE(journal_write(data_dir, two_entries));
    EXPECT_EQ(journal_load(data_dir), two_entries);
    EXPECT_EQ(read_file(data_dir / "journal.json"),
              R"([{"kind":"PowerPlan","old_guid":"381b4222-f694-41f0-9685-ff5bb260df2e"},)"
              R"({"kind":"Service","name":"BITS","was_running":true}])");

    ASSERT_TRUE(journal_write(data_dir, {}));
    EXPECT_EQ(read_file(data_dir / "journal.json"), "[]");
    EXPECT_TRUE(journal_load(data_dir).empty());
}

TEST(JournalFile, FailedReplaceKeepsTheOldJournalAndLeavesNoTemporaryFile) {
    TempDir temp;
    ASSERT_TRUE(journal_write(temp.path(), two_entries));
    const std::string before = read_file(temp.path() / "journal.json");
    // A folder in the way of journal.json cannot be replaced by a file.
    fs::rename(temp.path() / "journal.json", temp.path() / "saved");
    fs::create_directories(temp.path() / "journal.json" / "in-the-way");

    const auto written = journal_write(temp.path(), {CoreParking{50, "", std::nullopt}});
    ASSERT_FALSE(written);
    // The error ends with the system's message and its number in parentheses.
    EXPECT_TRUE(written.error().ends_with(")")) << written.error();
    EXPECT_NE(written.error().find(" (os error "), std::string::npos) << written.error();
    EXPECT_TRUE(fs::is_directory(temp.path() / "journal.json"));
    EXPECT_EQ(read_file(temp.path() / "saved"), before);
    // Only the saved journal and the folder remain, so the temporary file written before the
    // replace was removed.
    std::size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(temp.path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 2u);  // saved and the folder
}

TEST(JournalFile, AFileInPlaceOfTheDataFolderFailsTheWrite) {
    TempDir temp;
    write_file(temp.path() / "Norvik", "not a folder");
    const auto written = journal_write(temp.path() / "Norvik", two_entries);
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().find(" (os error "), std::string::npos);
}

TEST(JournalFile, UnusableFilesLoadAsEmpty) {
    TempDir temp;
    EXPECT_TRUE(journal_load(temp.path()).empty());  // missing
    // The byte 0xFF never appears in valid UTF-8.
    write_file(temp.path() / "journal.json", "[{\"kind\":\"PowerPlan\",\"old_guid\":\"\xff\"}]");
    EXPECT_TRUE(journal_load(temp.path()).empty());  // not UTF-8
    fs::remove(temp.path() / "journal.json");
    fs::create_directories(temp.path() / "journal.json");
    EXPECT_TRUE(journal_load(temp.path()).empty());  // unreadable: a folder
}

TEST(JournalFile, ReadTellsAMissingJournalFromADamagedOne) {
    TempDir temp;
    const JournalRead missing = journal_read(temp.path() / "no such folder");
    EXPECT_FALSE(missing.damaged);
    EXPECT_FALSE(missing.boost_stands());
    write_file(temp.path() / "journal.json", "[]");
    EXPECT_FALSE(journal_read(temp.path()).boost_stands());  // no entries, no boost

    // A journal cut before its closing bracket is damaged yet still stands for a boost, and its
    // text is kept so it can be copied aside.
    write_file(temp.path() / "journal.json", "[{\"kind\":\"PowerPlan\",\"old_guid\":\"g\"}");
    const JournalRead cut = journal_read(temp.path());
    EXPECT_TRUE(cut.damaged);
    EXPECT_TRUE(cut.boost_stands());
    EXPECT_EQ(cut.text, "[{\"kind\":\"PowerPlan\",\"old_guid\":\"g\"}");

    fs::remove(temp.path() / "journal.json");
    fs::create_directories(temp.path() / "journal.json");
    const JournalRead unreadable = journal_read(temp.path());
    EXPECT_TRUE(unreadable.damaged);
    // A folder cannot be read, so there is no text, only the read error.
    EXPECT_FALSE(unreadable.text);
    EXPECT_NE(unreadable.read_error.find(" (os error "), std::string::npos) << unreadable.read_error;
}

TEST(JournalFile, ClearDeletesOnlyTheJournal) {
    TempDir temp;
    EXPECT_TRUE(journal_clear(temp.path()));  // nothing there: no complaint
    ASSERT_TRUE(journal_write(temp.path(), two_entries));
    // A file beside the journal, even one named like a temporary, survives the clear.
    write_file(temp.path() / "journal.tmp", "left over");
    EXPECT_TRUE(journal_clear(temp.path()));
    EXPECT_FALSE(fs::exists(temp.path() / "journal.json"));
    EXPECT_EQ(read_file(temp.path() / "journal.tmp"), "left over");
}

}  // namespace
}  // namespace norvik::boost
