// The simulated machine on Windows (winsim.exe under Wine): its folder from
// the environment and the tools' log; the state files are the same as on
// Linux. The registry is the real one there, not registry.json.
#ifdef _WIN32

#include "platform/sim/machine.hpp"
#include "platform/sim/state_file.hpp"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace norvik::sim {

namespace {

namespace fs = std::filesystem;

void complain(const fs::path& path) {
    std::fprintf(stderr, "simulated machine: cannot write %ls (error %lu)\n", path.c_str(), GetLastError());
}

HANDLE open_for_write(const fs::path& path, DWORD disposition, DWORD access) {
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool write_all(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) return false;
        bytes.remove_prefix(written);
    }
    return true;
}

}  // namespace

std::expected<Machine, std::string> Machine::from_env() {
    const wchar_t* value = _wgetenv(L"NORVIK_MACHINE");
    if (value == nullptr || *value == L'\0') return std::unexpected(std::string(machine_env) + " is not set");
    fs::path root(value);
    std::error_code ec;
    if (!fs::is_regular_file(root / "machine.json", ec))
        return std::unexpected("no simulated machine at " + root.string());
    return Machine(std::move(root));
}

void Machine::log_tool_run(std::string_view tool, const std::vector<std::string>& args, int exit_code) const {
    const nlohmann::ordered_json entry = {{"tool", tool}, {"args", args}, {"exit_code", exit_code}};
    const std::string line = entry.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    MachineLock lock(*this);
    const fs::path path = root_ / "tools.log";
    HANDLE out = open_for_write(path, OPEN_ALWAYS, FILE_APPEND_DATA);
    if (out == INVALID_HANDLE_VALUE) return complain(path);
    if (!write_all(out, line)) complain(path);
    CloseHandle(out);
}

}  // namespace norvik::sim

namespace norvik::platform::sim_detail {

// Nothing counts writes on Windows: the state files are replaced as any other.
Result<void> replace_state_file(const std::filesystem::path& target, std::string_view bytes) {
    return replace_file(target, bytes);
}

}  // namespace norvik::platform::sim_detail

#endif
