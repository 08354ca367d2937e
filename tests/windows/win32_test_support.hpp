#pragma once
// Shared by the Win32 backend tests: this test program as a child process,
// and a fresh folder of each test's own.

#include "platform/platform.hpp"

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

namespace norvik::test {

// The path of this test program (it acts as the child with "--child").
inline std::filesystem::path self_program() {
    wchar_t name[MAX_PATH * 4];
    const DWORD length = ::GetModuleFileNameW(nullptr, name, MAX_PATH * 4);
    return std::filesystem::path(std::wstring(name, length));
}

inline std::vector<std::string> child_args(const std::string& mode, std::vector<std::string> rest = {}) {
    std::vector<std::string> args{"--child", mode};
    args.insert(args.end(), rest.begin(), rest.end());
    return args;
}

// A new folder under the temporary folder, named after the test and this
// run (Wine reuses process ids between runs).
inline std::filesystem::path fresh_folder(const std::string& name) {
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
    const std::filesystem::path folder =
        std::filesystem::path(std::wstring(temp, length)) /
        (L"norvik-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(::GetTickCount64()) + L"-" +
         platform::to_path(name).native());
    std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace norvik::test
