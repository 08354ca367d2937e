// The simulated machine's state folder on Windows (winsim.exe under Wine):
// the same files as on Linux, locked with LockFileEx and replaced with
// MoveFileExW. The registry is the real one there, not registry.json.
#ifdef _WIN32

#include "platform/sim/machine.hpp"

#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace norvik::sim {

namespace {

namespace fs = std::filesystem;

std::string dump_pretty(const nlohmann::json& value) {
    return value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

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

// How deep this thread holds each machine's lock, by machine folder.
thread_local std::map<std::wstring, int> held_locks;

}  // namespace

// Kernel handles fit in 32 bits (they are sign-extended between 32- and
// 64-bit processes), so the lock's handle is kept in the int member.
MachineLock::MachineLock(const Machine& machine) : root_(machine.root().string()) {
    if (held_locks[machine.root().wstring()]++ > 0) return;
    HANDLE file = open_for_write(machine.root() / ".lock", OPEN_ALWAYS, GENERIC_READ | GENERIC_WRITE);
    if (file == INVALID_HANDLE_VALUE) return;
    OVERLAPPED at{};
    LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at);
    fd_ = static_cast<int>(reinterpret_cast<std::intptr_t>(file));
}

MachineLock::~MachineLock() {
    const std::wstring key = fs::path(root_).wstring();
    if (--held_locks[key] == 0) held_locks.erase(key);
    if (fd_ >= 0) CloseHandle(reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd_)));
}

Machine::Machine(std::filesystem::path root) : root_(std::move(root)) {}

std::expected<Machine, std::string> Machine::from_env() {
    const wchar_t* value = _wgetenv(L"NORVIK_MACHINE");
    if (value == nullptr || *value == L'\0') return std::unexpected(std::string(machine_env) + " is not set");
    fs::path root(value);
    std::error_code ec;
    if (!fs::is_regular_file(root / "machine.json", ec))
        return std::unexpected("no simulated machine at " + root.string());
    return Machine(std::move(root));
}

std::filesystem::path Machine::drive(char letter) const {
    const unsigned char c = static_cast<unsigned char>(letter);
    if (std::isalpha(c) && c < 0x80) return root_ / "drives" / std::string(1, static_cast<char>(std::toupper(c)));
    return root_ / "machine.json" / "no-drive";
}

std::filesystem::path Machine::system32() const { return drive('C') / "Windows" / "System32"; }

nlohmann::json Machine::load(std::string_view file) const {
    MachineLock lock(*this);
    return load_unlocked(file);
}

void Machine::store(std::string_view file, const nlohmann::json& value) const {
    MachineLock lock(*this);
    store_unlocked(file, value);
}

nlohmann::json Machine::load_unlocked(std::string_view file) const {
    std::ifstream in(root_ / file, std::ios::binary);
    if (!in) return nullptr;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    nlohmann::json value = nlohmann::json::parse(bytes.str(), nullptr, false);
    if (value.is_discarded()) return nullptr;
    return value;
}

void Machine::store_unlocked(std::string_view file, const nlohmann::json& value) const {
    const fs::path target = root_ / file;
    fs::path temp = target;
    temp += ".tmp." + std::to_string(GetCurrentProcessId());
    HANDLE out = open_for_write(temp, CREATE_ALWAYS, GENERIC_WRITE);
    if (out == INVALID_HANDLE_VALUE) return complain(temp);
    const bool written = write_all(out, dump_pretty(value));
    CloseHandle(out);
    if (!written || !MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        complain(target);
        DeleteFileW(temp.c_str());
    }
}

bool Machine::is_admin() const {
    const nlohmann::json machine = settings();
    const auto it = machine.find("admin");
    return it != machine.end() && it->is_boolean() && it->get<bool>();
}

nlohmann::json Machine::settings() const {
    nlohmann::json machine = load("machine.json");
    if (!machine.is_object()) return nlohmann::json::object();
    return machine;
}

namespace {

std::uint64_t count_of(const nlohmann::json& counters, std::string_view name) {
    if (!counters.is_object()) return 0;
    const auto it = counters.find(name);
    if (it == counters.end() || !it->is_number_unsigned()) return 0;
    return it->get<std::uint64_t>();
}

}  // namespace

std::uint64_t Machine::bump_counter(std::string_view name) const {
    return update("counters.json", [&](nlohmann::json& counters) {
        if (!counters.is_object()) counters = nlohmann::json::object();
        const std::uint64_t next = count_of(counters, name) + 1;
        counters[std::string(name)] = next;
        return next;
    });
}

std::uint64_t Machine::counter(std::string_view name) const { return count_of(load("counters.json"), name); }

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

#endif
