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
//             writes that child's process id to the file F, then exits with
//             7 or waits until it is terminated
// A copy of the program under another name is a planted tool: it leaves
// "<its own path>.ran" behind and exits with 99, whatever it is asked.
#include "platform/platform.hpp"

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <io.h>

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
    if (!norvik::platform::replace_file(norvik::platform::to_path(pid_file), std::to_string(info.dwProcessId))) {
        return 103;
    }
    if (then_wait) ::Sleep(INFINITE);
    return 7;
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
