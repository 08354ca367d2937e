// Temporary siblings that a replace left behind when its process ended
// mid-way (a crash, a kill): "<target name>.<pid>.<n>.tmp" of a process that
// is no longer running. A live writer's sibling, this process's own
// included, is never touched.
#include "platform/win32/file_handles.hpp"

#include <charconv>
#include <optional>
#include <string>

namespace norvik::platform::win32 {

namespace {

namespace fs = std::filesystem;

// The writer's process id in "<pid>.<n>.tmp"; none when the rest is not that.
std::optional<DWORD> writer_of(std::wstring_view rest) {
    if (!rest.ends_with(L".tmp")) return std::nullopt;
    rest.remove_suffix(4);
    const std::size_t dot = rest.find(L'.');
    if (dot == 0 || dot == std::wstring_view::npos || dot + 1 == rest.size()) return std::nullopt;
    const std::wstring_view pid = rest.substr(0, dot);
    const std::wstring_view counter = rest.substr(dot + 1);
    const auto digits = [](std::wstring_view text) {
        return text.find_first_not_of(L"0123456789") == std::wstring_view::npos;
    };
    if (!digits(pid) || !digits(counter) || pid.size() > 10) return std::nullopt;
    const std::string narrow(pid.begin(), pid.end());
    unsigned long long value = 0;
    std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
    if (value > MAXDWORD) return std::nullopt;
    return static_cast<DWORD>(value);
}

bool is_running(DWORD pid) {
    if (pid == ::GetCurrentProcessId()) return true;
    const Handle process(::OpenProcess(SYNCHRONIZE, FALSE, pid));
    if (!process.valid()) return ::GetLastError() != ERROR_INVALID_PARAMETER;  // denied: someone runs it
    return ::WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

}  // namespace

void remove_stale_siblings(const fs::path& target) {
    const std::wstring prefix = target.filename().native() + L".";
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(L".");
    auto entries = list_folder(folder);
    if (!entries) return;
    for (const FolderEntry& entry : *entries) {
        const std::wstring& name = entry.name.native();
        if (entry.kind != FolderEntry::Kind::file || name.size() <= prefix.size()) continue;
        if (_wcsnicmp(name.c_str(), prefix.c_str(), prefix.size()) != 0) continue;
        const auto writer = writer_of(std::wstring_view(name).substr(prefix.size()));
        if (writer && !is_running(*writer)) ::DeleteFileW(long_path(folder / entry.name).c_str());
    }
}

}  // namespace norvik::platform::win32
