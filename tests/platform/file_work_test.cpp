// File work: whole reads, durable replace with concurrent writers, copy over
// an existing file, rename that never replaces, and the lock between writers.
#include "platform/platform.hpp"
#include "../support/test_machine.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <fstream>
#include <thread>

namespace {

namespace platform = norvik::platform;
namespace fs = std::filesystem;

// Binary mode writes the bytes untranslated; the stream's success is not checked.
void write_text(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(FileWork, ReadsWholeFilesAndRefusesFoldersAndMissingFiles) {
    norvik::test::TempDir dir;
    // The content opens with an embedded NUL and a CR LF, followed by 200000 more bytes. A read
    // that stopped at the NUL, translated line ends or returned only a first buffer would not
    // compare equal.
    const std::string bytes = std::string("a\0b\r\n", 5) + std::string(200000, 'x');
    write_text(dir.path() / "f", bytes);
    EXPECT_EQ(platform::read_file(dir.path() / "f").value_or("?"), bytes);
    const auto missing = platform::read_file(dir.path() / "missing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, platform::win_error::file_not_found);
    // A folder is refused with no value, not read as empty text.
    EXPECT_FALSE(platform::read_file(dir.path()));
}

// Two threads each replace the file 200 times with 4096 copies of one letter while the main thread
// reads. Every successful read must be one writer's whole version, never a mix or a short file. A
// read that fails before the first replace lands is skipped.
TEST(FileWork, ConcurrentReplacesLeaveOneWholeVersionAndNoTemporaryFile) {
    norvik::test::TempDir dir;
    const fs::path target = dir.path() / "session.json";
    auto writer = [&](char fill) {
        for (int i = 0; i < 200; ++i) ASSERT_TRUE(platform::replace_file(target, std::string(4096, fill)));
    };
    std::thread a(writer, 'a');
    std::thread b(writer, 'b');
    for (int i = 0; i < 200; ++i) {
        const auto seen = platform::read_file(target);
        if (!seen) continue;  // not yet written
        ASSERT_EQ(seen->size(), 4096u);
        EXPECT_TRUE(*seen == std::string(4096, 'a') || *seen == std::string(4096, 'b'));
    }
    a.join();
    b.join();
    // Once both writers have finished, only the target may remain; no writer's temporary sibling
    // is left in the folder.
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(dir.path())) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<fs::path>{"session.json"});
}

TEST(FileWork, FailedReplaceKeepsTheTarget) {
    norvik::test::TempDir dir;
    // A missing parent folder makes the replace fail; the folder is not created.
    EXPECT_FALSE(platform::replace_file(dir.path() / "no-folder" / "f", "x"));
    fs::create_directory(dir.path() / "busy");
    write_text(dir.path() / "busy" / "inside", "kept");
    EXPECT_FALSE(platform::replace_file(dir.path() / "busy", "x"));  // a non-empty folder is not replaced
    EXPECT_EQ(platform::read_file(dir.path() / "busy" / "inside").value_or(""), "kept");
    // Only "busy" is left, so neither failed replace left a temporary sibling behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// A replace removes the temporary siblings that writers which are gone left
// behind (killed between write and rename), and nothing else: not the
// sibling of a writer still running, not this process's own, not another
// file's.
TEST(FileWork, ReplaceRemovesOnlySiblingsOfEndedWriters) {
    norvik::test::TempDir dir;
    const fs::path target = dir.path() / "journal.damaged-1.json";
    // A sleeping process supplies a pid that stays alive for the whole replace; it is killed and
    // reaped only after replace_file has returned.
    const auto live = norvik::test::spawn_program("/bin/sleep", {"600"}, {}, {-1, -1, -1});
    ASSERT_TRUE(live) << live.error();
    // The names have the form "<target>.<pid>.<n>.tmp", with the writer's pid in the second field.
    // This pid is higher than any real one, so its writer cannot be running.
    const std::string ended = "journal.damaged-1.json.2147483600.0.tmp";  // above any pid_max
    // Kept are this process's own temporary, the live sleeper's, one whose pid field is not a
    // number, a sibling that is no temporary, and an ended writer's temporary that belongs to a
    // different target.
    std::vector<std::string> kept{
        "journal.damaged-1.json." + std::to_string(::getpid()) + ".999.tmp",
        "journal.damaged-1.json." + std::to_string(*live) + ".3.tmp",
        "journal.damaged-1.json.12x.0.tmp",
        "journal.damaged-1.json.bak",
        "journal.json.2147483600.0.tmp",
    };
    for (const std::string& name : kept) write_text(dir.path() / name, "left");
    write_text(dir.path() / ended, "left");

    const auto replaced = platform::replace_file(target, "new");
    ::kill(*live, SIGKILL);
    ::waitpid(*live, nullptr, 0);
    ASSERT_TRUE(replaced) << replaced.error().text;
    // The expected listing is the kept names plus the new target. Both lists are sorted because
    // directory order is unspecified.
    kept.push_back("journal.damaged-1.json");
    std::sort(kept.begin(), kept.end());
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.path())) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, kept);
}

TEST(FileWork, CopyReplacesAnExistingTargetAndRenameNeverDoes) {
    norvik::test::TempDir dir;
    write_text(dir.path() / "from", "new bytes");
    write_text(dir.path() / "to", "old and longer bytes");
    // The shorter source must replace the longer target completely, so a copy that overwrote in
    // place without truncating would leave old bytes at the end.
    ASSERT_TRUE(platform::copy_file(dir.path() / "from", dir.path() / "to"));
    EXPECT_EQ(platform::read_file(dir.path() / "to").value_or(""), "new bytes");
    EXPECT_FALSE(platform::copy_file(dir.path() / "missing", dir.path() / "to"));

    // Unlike copy_file, rename_path fails when the destination exists, and the destination keeps
    // its bytes.
    EXPECT_FALSE(platform::rename_path(dir.path() / "from", dir.path() / "to"));
    EXPECT_EQ(platform::read_file(dir.path() / "to").value_or(""), "new bytes");
    ASSERT_TRUE(platform::rename_path(dir.path() / "from", dir.path() / "moved"));
    EXPECT_FALSE(fs::exists(dir.path() / "from"));

    ASSERT_TRUE(platform::remove_file(dir.path() / "moved"));
    // A second remove of the same file reports file_not_found, not success.
    EXPECT_EQ(platform::remove_file(dir.path() / "moved").error().code, platform::win_error::file_not_found);
}

// Whatever the umask, a private file is its owner's alone; nothing that
// already stands at the name, a link leading nowhere included, is written
// through or replaced.
TEST(FileWork, PrivateFileIsNewAndTheOwnersAlone) {
    norvik::test::TempDir dir;
    // A umask of 0777 would strip every permission bit from a file created through it. Getting
    // exactly owner_all therefore shows the mode is set regardless of the umask. The umask is
    // restored at once so later tests are unaffected.
    const mode_t saved = ::umask(0777);
    auto file = platform::WritableFile::create_private(dir.path() / "installer");
    ::umask(saved);
    ASSERT_TRUE(file) << file.error().text;
    ASSERT_TRUE(file->write("bytes"));
    ASSERT_TRUE(file->flush());
    ASSERT_TRUE(file->close());
    EXPECT_FALSE(file->close()) << "a closed file cannot be closed again";
    EXPECT_EQ(fs::status(dir.path() / "installer").permissions(), fs::perms::owner_all);
    EXPECT_EQ(platform::read_file(dir.path() / "installer").value_or("?"), "bytes");

    // The link points at a missing "elsewhere"; writing through it would create that file, which
    // the check below rules out.
    fs::create_symlink(dir.path() / "elsewhere", dir.path() / "dangling");
    for (const char* taken : {"installer", "dangling"}) {
        const auto again = platform::WritableFile::create_private(dir.path() / taken);
        ASSERT_FALSE(again) << taken;
        EXPECT_EQ(again.error().code, platform::win_error::file_exists) << again.error().text;
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "elsewhere")));
    EXPECT_EQ(platform::read_file(dir.path() / "installer").value_or("?"), "bytes");
}

// The second thread waits inside acquire while the first lock object lives, and can only get the
// lock once that object is destroyed.
TEST(FileWork, LockExcludesASecondHolderUntilReleased) {
    norvik::test::TempDir dir;
    const fs::path lock_file = dir.path() / "store.lock";
    auto first = platform::FileLock::acquire(lock_file);
    ASSERT_TRUE(first);
    std::atomic<bool> second_held{false};
    std::thread second([&] {
        auto lock = platform::FileLock::acquire(lock_file);
        ASSERT_TRUE(lock);
        second_held = true;
    });
    // The second holder cannot get in while the first holds the lock; a
    // short pause gives it every chance to show that it wrongly did.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(second_held);
    { auto released = std::move(*first); }
    second.join();
    // The join comes before the check, so the thread's write to the flag is complete when it is
    // read.
    EXPECT_TRUE(second_held);
}

}  // namespace
