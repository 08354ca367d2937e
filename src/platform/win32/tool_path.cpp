// Where a tool is started from. A bare name ("sc", "imdisk") names one of
// Windows' tools in the system folder; any other program is given by its
// full path. CreateProcessW receives that path as the application name, so
// it searches nothing: not the program's folder, not the current folder,
// not Path.
#include "platform/win32/process_start.hpp"

#include <string>

namespace norvik::platform::win32 {

namespace {

bool is_bare_name(std::wstring_view name) { return name.find_first_of(L"\\/:") == std::wstring_view::npos; }

}  // namespace

Result<std::wstring> system_folder() {
    std::wstring folder(MAX_PATH, L'\0');
    for (;;) {
        const UINT length = ::GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
        if (length == 0) return std::unexpected(last_error());
        if (length < folder.size()) {
            folder.resize(length);
            return folder;
        }
        folder.resize(length + 1);  // the size needed, its NUL included
    }
}

Result<std::wstring> tool_program(std::string_view program) {
    const std::wstring name = widen(program);
    if (name.empty()) return std::unexpected(os_error(ERROR_FILE_NOT_FOUND));
    if (!is_bare_name(name)) {
        if (!std::filesystem::path(name).is_absolute()) return std::unexpected(os_error(ERROR_BAD_PATHNAME));
        return name;
    }
    auto folder = system_folder();
    if (!folder) return folder;
    std::wstring path = *folder + L"\\" + name;
    if (name.find(L'.') == std::wstring::npos) path += L".exe";
    return path;
}

}  // namespace norvik::platform::win32

namespace norvik::platform {

Result<std::filesystem::path> tool_path(std::string_view program) {
    auto path = win32::tool_program(program);
    if (!path) return std::unexpected(path.error());
    return std::filesystem::path(*path);
}

}  // namespace norvik::platform
