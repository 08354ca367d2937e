// spawn_with_output: a long-lived child whose standard output the caller
// reads while it runs, asks about without waiting, and ends.
#include "../support/test_machine.hpp"

#include "platform/platform.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

namespace fs = std::filesystem;
namespace platform = norvik::platform;
using norvik::test::TestMachine;

// Reads 256 bytes at a time until read fails or returns zero bytes, zero meaning the child closed
// its output; a failure ends the loop quietly, so the caller gets only the text gathered so far.
std::string read_to_end(platform::OutputStream& output) {
    std::string text;
    char buffer[256];
    while (true) {
        auto n = output.read(buffer);
        if (!n || *n == 0) break;
        text.append(buffer, *n);
    }
    return text;
}

// Reads one byte at a time so nothing past the newline is consumed and later reads see the rest;
// if the output ends first, the string comes back without its newline.
std::string read_line(platform::OutputStream& output) {
    std::string line;
    char c = 0;
    while (line.empty() || line.back() != '\n') {
        auto n = output.read(std::span<char>(&c, 1));
        if (!n || *n == 0) break;
        line += c;
    }
    return line;
}

// Waits (bounded, generously) until `done` holds.
template <class Done>
bool eventually(Done done) {
    // 2000 tries 10 ms apart give about 20 s, and one last check follows the final sleep.
    for (int i = 0; i < 2000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

TEST(SpawnWithOutput, OutputIsPipedErrorIsDroppedAndTheEndIsSeen) {
    TestMachine machine({});
    const fs::path script =
        machine.install_script("talker.exe", "printf 'one\\ntwo %s\\n' \"$1\"\nprintf 'noise' >&2\nexit 4\n");
    const std::vector<std::string> args{"a b"};
    auto child = platform::spawn_with_output(script, args);
    ASSERT_TRUE(child) << child.error().text;
    // Only standard output reaches the stream (the "noise" on stderr does not), and "a b" arrives
    // as one argument.
    EXPECT_EQ(read_to_end(child->output), "one\ntwo a b\n");
    EXPECT_TRUE(eventually([&] { return child->process.has_exited(); }));
    EXPECT_TRUE(child->process.has_exited());  // remembered once reaped
    child->process.terminate(1);               // harmless after the end
}

TEST(SpawnWithOutput, ARunningChildCanBeAskedAndTerminated) {
    TestMachine machine({});
    // exec makes sleep take over the shell's process, so terminating the child ends the only
    // holder of the output; with a separate sleep child, the pipe would stay open and read_to_end
    // below would block.
    const fs::path script = machine.install_script("server.exe", "echo ready\nexec sleep 600\n");
    auto child = platform::spawn_with_output(script, {});
    ASSERT_TRUE(child);
    EXPECT_EQ(read_line(child->output), "ready\n");
    EXPECT_FALSE(child->process.has_exited());
    child->process.terminate(0);
    // After terminate the stream reaches its end with nothing more, since "ready" was already
    // read.
    EXPECT_EQ(read_to_end(child->output), "");
    EXPECT_TRUE(eventually([&] { return child->process.has_exited(); }));
}

TEST(SpawnWithOutput, DroppingARunningChildNeitherWaitsNorLeavesAZombie) {
    TestMachine machine({});
    const fs::path flag = machine.root() / "flag";
    const fs::path script =
        machine.install_script("lingers.exe", "echo $$\nwhile [ ! -e \"$1\" ]; do sleep 0.02; done\n");
    const std::vector<std::string> args{flag.string()};
    std::string pid;
    {
        auto child = platform::spawn_with_output(script, args);
        ASSERT_TRUE(child);
        pid = read_line(child->output);
        ASSERT_FALSE(pid.empty());
        // Drops the newline left by read_line so the text names a /proc entry.
        pid.pop_back();
        ASSERT_FALSE(child->process.has_exited());
    }  // the child goes on running; this would hang if the drop waited for it
    const fs::path proc = fs::path("/proc") / pid;
    // The /proc entry still existing after the block proves the child outlived the drop.
    EXPECT_TRUE(fs::exists(proc));
    norvik::test::write_file(flag, "");
    // A zombie keeps its /proc entry, so the entry vanishing after the flag is written shows the
    // exited child was reaped without anyone holding it.
    EXPECT_TRUE(eventually([&] { return !fs::exists(proc); })) << "child " << pid << " was not reaped";
}

TEST(SpawnWithOutput, ProgramsThatCannotStart) {
    TestMachine machine({});
    auto missing = platform::spawn_with_output(machine.root() / "nothing.exe", {});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text, "The system cannot find the file specified. (os error 2)");
    // Passing a directory as the program fails with a code other than the not-found one.
    auto folder = platform::spawn_with_output(machine.machine().system32(), {});
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().code, 5u);
}

TEST(SpawnWithOutput, AMovedFromStreamReadsAsAnInvalidHandle) {
    TestMachine machine({});
    const fs::path script = machine.install_script("short.exe", "echo hi\n");
    auto child = platform::spawn_with_output(script, {});
    ASSERT_TRUE(child);
    platform::OutputStream taken = std::move(child->output);
    char buffer[8];
    // The moved-from stream reports an error code instead of reading, while the moved-to stream
    // below still gets the child's whole output.
    EXPECT_EQ(child->output.read(buffer).error().code, 6u);
    EXPECT_EQ(read_to_end(taken), "hi\n");
}

}  // namespace
