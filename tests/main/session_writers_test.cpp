// Processes writing the settings store at the same time.
#include "../support/test_machine.hpp"
#include "common/session_store.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace norvik {
namespace {

// Forked writers, each storing keys of its own once: a read-change-write
// that overlaps another's without the lock drops the other's new key.
pid_t start_writer(char prefix, int keys) {
    // The child only stores its keys and leaves through _exit, so it skips the parent's test
    // teardown; exit code 1 reports a failed store.
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    for (int i = 0; i < keys; ++i) {
        if (!session_set(std::string(1, prefix) + std::to_string(i), "v")) ::_exit(1);
    }
    ::_exit(0);
}

TEST(SessionWriters, WritersAtOnceLoseNoKey) {
    test::TestMachine machine;
    test::write_file(machine.data_dir() / "session.json", R"({"preset":"quality"})");
    // Three writers of 300 keys each, plus the preset already stored, leave 901 entries when no
    // write is lost.
    constexpr int keys = 300;
    const char prefixes[] = {'a', 'b', 'c'};
    std::vector<pid_t> writers;
    for (const char prefix : prefixes) writers.push_back(start_writer(prefix, keys));
    for (const pid_t pid : writers) {
        int status = 0;
        // Each writer must exit normally with 0, meaning every session_set it made succeeded.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a store failed";
    }

    const SessionMap stored = session_load();
    std::vector<std::string> lost;
    for (const char prefix : prefixes) {
        for (int i = 0; i < keys; ++i) {
            const std::string key = std::string(1, prefix) + std::to_string(i);
            if (!stored.contains(key)) lost.push_back(key);
        }
    }
    EXPECT_EQ(lost.size(), 0u) << "lost, the first: " << (lost.empty() ? "" : lost.front());
    EXPECT_EQ(session_get("preset"), "quality");
    EXPECT_EQ(stored.size(), 3u * keys + 1);
}

std::string repeated(const std::string& line, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += line + "\n";
    return text;
}

TEST(SessionWriters, TwoCommandProcessesAtOnceAnswerEachCommand) {
    test::TestMachine machine;
    test::write_file(machine.data_dir() / "session.json",
                     R"({"preset":"quality","ramdisk":"0","ramdisk_letter":"R"})");
    // The second process runs apply_auto_budget 500 times, a quarter of the rounds, while the
    // first runs set_auto_boost 2000 times at the same time.
    constexpr int rounds = 2000;
    test::ProgramRun first, second;
    std::thread other([&] {
        second = machine.invoke_run({}, repeated(R"(apply_auto_budget {})", rounds / 4));
    });
    first = machine.invoke_run({}, repeated(R"(set_auto_boost {"on":true})", rounds));
    other.join();

    EXPECT_EQ(first.exit_code, 0) << first.err;
    EXPECT_EQ(second.exit_code, 0) << second.err;
    // Every set_auto_boost must answer ok null, so contention for the lock never turns into an
    // error.
    EXPECT_EQ(first.out, repeated("ok null", rounds));
    EXPECT_EQ(second.out.find("err "), std::string::npos) << second.out.substr(0, 400);
    // Both commands' keys end up stored and the keys written beforehand survive. The file text
    // must match exactly, keys in this order with no spaces.
    EXPECT_EQ(test::read_file(machine.data_dir() / "session.json"),
              R"({"auto_boost":"1","preset":"auto","ramdisk":"0","ramdisk_letter":"R"})");
}

TEST(SessionWriters, CommandsThatStoreReportAFailedStore) {
    test::TestMachine machine;
    // A directory at the lock path keeps the lock from being taken, so each storing command
    // reports which setting it could not store.
    std::filesystem::create_directories(machine.data_dir() / "session.lock");  // the lock cannot be taken
    const std::vector<std::string> lines = machine.invoke(
        {"set_auto_boost", R"({"on":true})", "ramdisk_enable", "{}", "apply_preset", R"({"id":"potato"})"});
    ASSERT_EQ(lines.size(), 3u);
    const char* keys[] = {"auto_boost", "ramdisk_letter", "preset"};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(lines[i].starts_with(std::string("err \"the setting ") + keys[i] +
                                         " was not stored: cannot lock the settings: "))
            << lines[i];
    }
    // No command writes the store when the lock fails, so the file is never created.
    EXPECT_FALSE(std::filesystem::exists(machine.data_dir() / "session.json"));
}

}  // namespace
}  // namespace norvik
