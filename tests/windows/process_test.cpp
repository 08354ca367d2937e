// Processes through the real CreateProcessW: arguments as the child's
// CommandLineToArgvW reads them, exit codes, both streams, the raw command
// line, tools from the system folder only, and a long-lived child that is
// terminated.
#include "platform/platform.hpp"
#include "win32_test_support.hpp"

#include <gtest/gtest.h>

#include <future>
#include <sstream>
#include <thread>

namespace {

namespace platform = norvik::platform;
using norvik::test::child_args;
using norvik::test::self_program;

std::string joined_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

TEST(Win32Process, EveryArgumentArrivesAsOneArgument) {
    const std::vector<std::string> cases{
        "plain",
        "",
        "with space",
        "tab\there",
        "Bj\xc3\xb8rn \xe6\x97\xa5\xe6\x9c\xac",
        "say \"hi\"",
        "trailing\\",
        "C:\\Program Files\\dir\\",
        "back\\\\\"slash",
        "\\\\server\\share",
        "Tom&Jerry ^ % ( ) | < >",
        "%PATH%",
        "\"",
    };
    const auto run = platform::run_tool(platform::path_text(self_program()), child_args("args", cases));
    ASSERT_TRUE(run) << run.error().text;
    EXPECT_EQ(run->exit_code, 0u);
    EXPECT_EQ(run->out, joined_lines(cases));
}

TEST(Win32Process, ExitCodeAndBothStreamsComeBack) {
    for (const std::uint32_t code : {0u, 7u, 255u, 3000u}) {
        const auto run =
            platform::run_tool(platform::path_text(self_program()), child_args("exit", {std::to_string(code)}));
        ASSERT_TRUE(run) << run.error().text;
        EXPECT_EQ(run->exit_code, code);
        EXPECT_EQ(run->out, "out");
        EXPECT_EQ(run->err, "err");
    }
}

TEST(Win32Process, AMissingProgramFailsWithItsCode) {
    const auto run = platform::run_tool("C:\\no\\such\\program.exe", {});
    ASSERT_FALSE(run);
    EXPECT_TRUE(run.error().code == platform::win_error::file_not_found ||
                run.error().code == platform::win_error::path_not_found)
        << run.error().text;
    const auto bare = platform::run_tool("norvik-no-such-tool", {});
    ASSERT_FALSE(bare);
    EXPECT_EQ(bare.error().code, platform::win_error::file_not_found) << bare.error().text;
}

TEST(Win32Process, RawCommandLineFollowsTheQuotedProgramUnchanged) {
    const std::string program = platform::path_text(self_program());
    const std::string line = "--child raw /c mklink /J \"C:\\Users\\Tom&Jerry ^%x%(1)\\cache\" \"R:\\\xc3\xa6\"";
    const auto run = platform::run_tool_raw(program, line);
    ASSERT_TRUE(run) << run.error().text;
    EXPECT_EQ(run->out, "\"" + program + "\" " + line);

    const auto bare = platform::run_tool_raw(program, "--child exit 4");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->exit_code, 4u);
}

// A tool is taken from the system folder alone: copies of this program
// planted in the current folder and on Path under a tool's name never run.
TEST(Win32Process, ABareNameIsTheSystemFoldersToolOnly) {
    const std::filesystem::path folder = norvik::test::fresh_folder("planted \xc3\xb8");
    const std::vector<std::wstring> planted{L"norvik-planted.exe", L"tasklist.exe", L"imdisk.exe"};
    for (const std::wstring& name : planted) ASSERT_TRUE(platform::copy_file(self_program(), folder / name));

    const auto path = platform::env_var("PATH");
    ASSERT_TRUE(path);
    wchar_t current[MAX_PATH * 4];
    const DWORD length = ::GetCurrentDirectoryW(MAX_PATH * 4, current);
    ASSERT_TRUE(::SetEnvironmentVariableW(L"PATH", (folder.native() + L";" + platform::to_path(*path).native()).c_str()));
    ASSERT_TRUE(::SetCurrentDirectoryW(folder.c_str()));
    const auto missing = platform::run_tool("norvik-planted", {});
    const auto with_extension = platform::run_tool_raw("norvik-planted.exe", "");
    const auto system_tool = platform::run_tool("tasklist", {});
    const auto relative = platform::run_tool(".\\norvik-planted.exe", {});
    ::SetCurrentDirectoryW(std::wstring(current, length).c_str());
    ::SetEnvironmentVariableW(L"PATH", platform::to_path(*path).c_str());

    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, platform::win_error::file_not_found) << missing.error().text;
    ASSERT_FALSE(with_extension);
    EXPECT_EQ(with_extension.error().code, platform::win_error::file_not_found) << with_extension.error().text;
    ASSERT_TRUE(system_tool) << system_tool.error().text;
    EXPECT_NE(system_tool->exit_code, 99u) << "the planted tasklist ran";
    ASSERT_FALSE(relative) << "a relative path is never looked up in the current folder";
    for (const std::wstring& name : planted) {
        EXPECT_EQ(platform::entry_kind(folder / (name + L".ran")), platform::PathKind::none) << platform::path_text(name);
    }
}

// Polls an observable fact with a generous bound.
bool becomes_true(const std::function<bool()>& fact) {
    for (int i = 0; i < 3000; ++i) {
        if (fact()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(Win32Process, ALongLivedChildIsTerminatedAndThenLeftAlone) {
    auto spawned = platform::spawn_with_output(self_program(), child_args("wait"));
    ASSERT_TRUE(spawned) << spawned.error().text;
    std::string out;
    char buffer[64];
    while (out.find('\n') == std::string::npos) {
        const auto n = spawned->output.read(buffer);
        ASSERT_TRUE(n) << n.error().text;
        ASSERT_GT(*n, 0u) << "the child ended early";
        out.append(buffer, *n);
    }
    EXPECT_EQ(out, "ready\n");
    EXPECT_FALSE(spawned->process.has_exited());

    spawned->process.terminate(3);
    EXPECT_TRUE(becomes_true([&] { return spawned->process.has_exited(); }));
    const auto end = spawned->output.read(buffer);
    ASSERT_TRUE(end);
    EXPECT_EQ(*end, 0u) << "the pipe ends with the child";
    spawned->process.terminate(4);  // nothing left to terminate
}

TEST(Win32Process, AToolStillRunningAtItsTimeLimitIsEndedAndTheRunFails) {
    using namespace std::chrono_literals;
    const auto run = platform::run_tool_within(platform::path_text(self_program()), child_args("wait"), 300ms);
    ASSERT_FALSE(run) << "a child that never ends came back as ended";
    EXPECT_EQ(run.error().code, platform::win_error::timeout);
    EXPECT_NE(run.error().text.find("did not finish within 300 ms"), std::string::npos) << run.error().text;

    const auto quick = platform::run_tool_within(platform::path_text(self_program()), child_args("exit", {"5"}), 60s);
    ASSERT_TRUE(quick) << quick.error().text;
    EXPECT_EQ(quick->exit_code, 5u);
}

// The process ids a "family" child wrote (its own child's, then its own),
// once they are there.
std::vector<DWORD> family_ids(const std::filesystem::path& pid_file) {
    const auto text = platform::read_file(pid_file);
    std::vector<DWORD> ids;
    if (!text) return ids;
    std::istringstream in(*text);
    for (unsigned long id = 0; in >> id;) ids.push_back(static_cast<DWORD>(id));
    return ids;
}

DWORD grandchild_id(const std::filesystem::path& pid_file) {
    const std::vector<DWORD> ids = family_ids(pid_file);
    return ids.empty() ? 0 : ids.front();
}

// A process of that id has ended (or is gone already).
bool process_ended(DWORD id) {
    const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, id);
    if (process == nullptr) return true;
    const bool ended = ::WaitForSingleObject(process, 20000) == WAIT_OBJECT_0;
    ::CloseHandle(process);
    return ended;
}

void end_process(DWORD id) {
    const HANDLE process = ::OpenProcess(PROCESS_TERMINATE, FALSE, id);
    if (process == nullptr) return;
    ::TerminateProcess(process, 1);
    ::CloseHandle(process);
}

// A tool that starts a process of its own which keeps its streams: the run
// still ends, at the tool's exit or at the limit, and that process with it.
TEST(Win32Process, WhatAToolStartedEndsWithItsRun) {
    using namespace std::chrono_literals;
    const auto folder = norvik::test::fresh_folder("family");
    for (const std::string then : {"exit", "wait"}) {
        const auto pid_file = folder / (then + ".pid");
        const auto run = platform::run_tool_within(platform::path_text(self_program()),
                                                   child_args("family", {platform::path_text(pid_file), then}), 5s);
        if (then == "exit") {
            ASSERT_TRUE(run) << run.error().text;
            EXPECT_EQ(run->exit_code, 7u);
        } else {
            ASSERT_FALSE(run) << "a tool that never ends came back as ended";
            EXPECT_EQ(run.error().code, platform::win_error::timeout);
        }
        const DWORD id = grandchild_id(pid_file);
        ASSERT_NE(id, 0u) << then;
        EXPECT_TRUE(process_ended(id)) << "the tool's own child is still running (" << then << ")";
    }
}

// Starts a caller that runs the child mode `mode`, which writes the ids of
// the two processes it made to a file; kills the caller and expects both
// of them to end with it.
void expect_killed_callers_family_ends(const char* mode) {
    const auto pid_file = norvik::test::fresh_folder(std::string("killed caller ") + mode) / "family.pid";
    auto caller = platform::spawn_with_output(self_program(), child_args(mode, {platform::path_text(pid_file)}));
    ASSERT_TRUE(caller) << caller.error().text;
    ASSERT_TRUE(becomes_true([&] { return family_ids(pid_file).size() == 2; })) << mode << ": nothing started";
    const std::vector<DWORD> ids = family_ids(pid_file);

    caller->process.terminate(9);
    ASSERT_TRUE(becomes_true([&] { return caller->process.has_exited(); }));
    for (const DWORD id : ids) {
        EXPECT_TRUE(process_ended(id)) << mode << ": process " << id << " outlived the killed caller";
        end_process(id);
    }
}

// A program killed while its tool hangs takes the tool, and what the tool
// started, with it: nothing of the run is left running or suspended.
TEST(Win32Process, AKilledCallersHungToolEndsWithItAndSoDoesWhatItStarted) {
    expect_killed_callers_family_ends("run-hung");
}

// The same for a long-lived child such as PresentMon.
TEST(Win32Process, AKilledCallersLongLivedChildEndsWithIt) { expect_killed_callers_family_ends("spawn-long"); }

// Where a process outside the tool's job holds its output open (a job that
// could not take the tool leaves what the tool started outside it), the run
// still ends at its limit instead of waiting for the pipes to close.
TEST(Win32Process, OutputHeldOpenOutsideTheJobEndsTheRunAtItsLimit) {
    using namespace std::chrono_literals;
    PROCESS_INFORMATION holder{};
    std::wstring line = L"\"" + self_program().native() + L"\" --child wait";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;  // no streams: it prints nowhere
    ASSERT_TRUE(::CreateProcessW(self_program().c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                                 nullptr, nullptr, &startup, &holder));
    const DWORD holder_id = holder.dwProcessId;
    auto run = std::async(std::launch::async, [&] {
        return platform::run_tool_within(platform::path_text(self_program()),
                                         child_args("hand-out", {std::to_string(holder_id)}), 2s);
    });
    const bool ended = run.wait_for(30s) == std::future_status::ready;
    ::TerminateProcess(holder.hProcess, 1);  // the pipes close with it
    ::CloseHandle(holder.hThread);
    ::CloseHandle(holder.hProcess);
    ASSERT_TRUE(ended) << "the run waited past its limit for pipes held open outside the tool's job";
    const auto result = run.get();
    ASSERT_FALSE(result) << "the run came back with output whose end it never saw";
    EXPECT_EQ(result.error().code, platform::win_error::timeout) << result.error().text;
}

// An inheritable pipe of another caller in flight (another run_tool's)
// must not reach a child: once this process closes its write end, no writer
// is left and the pipe reads as broken.
TEST(Win32Process, AChildInheritsOnlyItsOwnStreams) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    ASSERT_TRUE(::CreatePipe(&read, &write, &inheritable, 0));
    auto spawned = platform::spawn_with_output(self_program(), child_args("wait"));
    ASSERT_TRUE(spawned) << spawned.error().text;
    ::CloseHandle(write);
    DWORD available = 0;
    const BOOL peeked = ::PeekNamedPipe(read, nullptr, 0, nullptr, &available, nullptr);
    const DWORD error = ::GetLastError();
    ::CloseHandle(read);
    spawned->process.terminate(1);
    EXPECT_FALSE(peeked) << "the child holds the other pipe's write end";
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_BROKEN_PIPE));
}

// -1 is the current process's pseudo-handle: no child holding it, moved
// from, or ended, may terminate this process. Reaching the end proves it.
TEST(Win32Process, NoChildEverTerminatesTheCurrentProcess) {
    platform::ChildProcess none(-1);
    none.terminate(1);
    EXPECT_TRUE(none.has_exited());

    auto spawned = platform::spawn_with_output(self_program(), child_args("exit", {"0"}));
    ASSERT_TRUE(spawned);
    platform::ChildProcess moved = std::move(spawned->process);
    spawned->process.terminate(1);
    EXPECT_TRUE(spawned->process.has_exited());
    EXPECT_TRUE(becomes_true([&] { return moved.has_exited(); }));
    moved.terminate(1);
}

TEST(Win32Process, NorvikInvokeTakesUtf16ArgumentsAndAnswersWithNewlinesOnly) {
    const auto dir = platform::executable_dir();
    ASSERT_TRUE(dir);
    const std::string invoke = platform::path_text(*dir / L"norvik-invoke.exe");
    const std::string name = "no_such_command_\xc3\xb8\xe6\x97\xa5";
    const auto run = platform::run_tool(invoke, std::vector<std::string>{name, "{}", "also_missing", ""});
    ASSERT_TRUE(run) << run.error().text;
    EXPECT_EQ(run->exit_code, 0u);
    EXPECT_NE(run->out.find(name), std::string::npos) << run->out;
    EXPECT_EQ(run->out.find('\r'), std::string::npos) << run->out;
    EXPECT_EQ(std::count(run->out.begin(), run->out.end(), '\n'), 2);
    EXPECT_TRUE(run->out.starts_with("err ")) << run->out;
}

// The command runner's manifest declares long-path awareness, so Windows
// (with LongPathsEnabled) takes its paths past MAX_PATH.
TEST(Win32Process, NorvikInvokeDeclaresLongPathAwareness) {
    const auto dir = platform::executable_dir();
    ASSERT_TRUE(dir);
    const std::filesystem::path invoke = *dir / L"norvik-invoke.exe";
    const HMODULE image = ::LoadLibraryExW(invoke.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(image, nullptr);
    const HRSRC found = ::FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    std::string manifest;
    if (found != nullptr) {
        const HGLOBAL loaded = ::LoadResource(image, found);
        manifest.assign(static_cast<const char*>(::LockResource(loaded)), ::SizeofResource(image, found));
    }
    ::FreeLibrary(image);
    EXPECT_NE(manifest.find("<ws2:longPathAware>true</ws2:longPathAware>"), std::string::npos) << manifest;
    EXPECT_NE(manifest.find("xmlns:ws2=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\""), std::string::npos);
}

}  // namespace
