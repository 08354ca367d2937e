// The test program's entry. Started with "--child MODE ...", it acts as the
// child process of the process tests instead of running the tests:
//   args      prints each argument it received, one per line, in UTF-8
//   raw       prints its whole command line (GetCommandLineW)
//   exit N    writes "out" and "err" to its two streams and exits with N
//   wait      prints "ready" and waits until it is terminated
//   lock F    takes the lock on the file F, prints "locked" and waits
//   cp850     prints a German line in code page 850 to both streams, exits 1
//   family F exit|wait
//             starts a "wait" child of its own that holds both its streams,
//             writes that child's process id and then its own to the file F,
//             then exits with 7 or waits until it is terminated
//   run-hung F
//             runs this program as a tool in "family F wait" mode with a
//             limit of a minute, and prints the run's outcome
//   hand-out P
//             gives copies of its two output streams to the process of id
//             P, which then holds them open, and exits with 0
//   timer     calls winmm's timeBeginPeriod(1),
//             timeEndPeriod(1) and timeBeginPeriod(0) and prints each
//             answer on a line ("error N" when winmm could not be had)
// A copy of the program under another name is a planted tool: it leaves
// "<its own path>.ran" behind and exits with 99, whatever it is asked.
#include "platform/platform.hpp"
#include "platform/win32/timer.hpp"

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <io.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> utf8_arguments() {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i) args.push_back(norvik::platform::path_text(std::filesystem::path(wide[i])));
    ::LocalFree(wide);
    return args;
}

void write_out(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

std::filesystem::path own_path();

// A grandchild for the process tests: it inherits this child's streams, so
// it holds the caller's pipes open for as long as it lives.
int run_family(const std::string& pid_file, bool then_wait) {
    const std::wstring self = own_path().wstring();
    std::wstring line = L"\"" + self + L"\" --child wait";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(self.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info)) {
        return 102;
    }
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
    const std::string ids = std::to_string(info.dwProcessId) + " " + std::to_string(::GetCurrentProcessId());
    if (!norvik::platform::replace_file(norvik::platform::to_path(pid_file), ids)) {
        return 103;
    }
    if (then_wait) ::Sleep(INFINITE);
    return 7;
}

int run_hung_tool(const std::string& pid_file) {
    const std::vector<std::string> args{"--child", "family", pid_file, "wait"};
    const auto run = norvik::platform::run_tool_within(norvik::platform::path_text(own_path()), args,
                                                       std::chrono::minutes(1));
    write_out(run ? "ended\n" : run.error().text + "\n");
    return 0;
}

// A long-lived child (as the frame-time reader starts PresentMon), then
// this process waits to be killed.
int spawn_long_lived(const std::string& pid_file) {
    const std::vector<std::string> args{"--child", "family", pid_file, "wait"};
    auto child = norvik::platform::spawn_with_output(own_path(), args);
    if (!child) return 106;
    ::Sleep(INFINITE);
    return 0;
}

// The holder's copies live until it ends; they are not closed here.
int hand_out_streams(DWORD holder_id) {
    const HANDLE holder = ::OpenProcess(PROCESS_DUP_HANDLE, FALSE, holder_id);
    if (holder == nullptr) return 104;
    for (const DWORD which : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        HANDLE copy = nullptr;
        if (!::DuplicateHandle(::GetCurrentProcess(), ::GetStdHandle(which), holder, &copy, 0, FALSE,
                               DUPLICATE_SAME_ACCESS)) {
            return 105;
        }
    }
    ::CloseHandle(holder);
    return 0;
}

std::string timer_answer(norvik::platform::win32::TimerCall call, std::uint32_t ms) {
    const auto answer = norvik::platform::win32::timer_period(call, ms);
    return answer ? std::to_string(*answer) : "error " + std::to_string(answer.error().code);
}

int run_timer_calls() {
    using norvik::platform::win32::TimerCall;
    write_out(timer_answer(TimerCall::begin_period, 1) + "\n" + timer_answer(TimerCall::end_period, 1) + "\n" +
              timer_answer(TimerCall::begin_period, 0) + "\n");
    return 0;
}

int run_child(const std::vector<std::string>& args) {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    const std::string& mode = args[2];
    if (mode == "args") {
        for (std::size_t i = 3; i < args.size(); ++i) write_out(args[i] + "\n");
        return 0;
    }
    if (mode == "raw") {
        write_out(norvik::platform::path_text(std::filesystem::path(::GetCommandLineW())));
        return 0;
    }
    if (mode == "exit" && args.size() > 3) {
        write_out("out");
        std::fputs("err", stderr);
        std::fflush(stderr);
        return std::atoi(args[3].c_str());
    }
    if (mode == "lock" && args.size() > 3) {
        auto lock = norvik::platform::FileLock::acquire(norvik::platform::to_path(args[3]));
        if (!lock) return 101;
        write_out("locked\n");
        ::Sleep(INFINITE);
    }
    if (mode == "cp850") {
        const std::string line = "H\x94" "chstleistung f\x81r Bj\x9B" "rn \xAB\xE1\xAF\r\n";
        write_out(line);
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
        return 1;
    }
    if (mode == "family" && args.size() > 4) return run_family(args[3], args[4] == "wait");
    if (mode == "run-hung" && args.size() > 3) return run_hung_tool(args[3]);
    if (mode == "spawn-long" && args.size() > 3) return spawn_long_lived(args[3]);
    if (mode == "hand-out" && args.size() > 3) return hand_out_streams(static_cast<DWORD>(std::stoul(args[3])));
    if (mode == "timer") return run_timer_calls();
    if (mode == "wait") {
        write_out("ready\n");
        ::Sleep(INFINITE);
    }
    return 100;
}

std::filesystem::path own_path() {
    std::wstring name(32768, L'\0');
    name.resize(::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size())));
    return std::filesystem::path(name);
}

int run_planted(const std::filesystem::path& self) {
    std::filesystem::path marker = self;
    marker += L".ran";
    (void)norvik::platform::replace_file(marker, "ran");
    return 99;
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path self = own_path();
    if (_wcsicmp(self.stem().c_str(), L"win32_backend_tests") != 0) return run_planted(self);
    const std::vector<std::string> args = utf8_arguments();
    if (args.size() > 2 && args[1] == "--child") return run_child(args);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
