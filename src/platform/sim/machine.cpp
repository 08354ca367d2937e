#include "platform/sim/machine.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace norvik::sim {

namespace {

namespace fs = std::filesystem;

// Dumps that never throw on invalid UTF-8 in a text (it becomes U+FFFD).
std::string dump_pretty(const nlohmann::json& value) {
    return value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void complain(const fs::path& path, int error) {
    std::fprintf(stderr, "simulated machine: cannot write %s: %s\n", path.c_str(),
                 std::strerror(error));
}

}  // namespace

namespace {

// How deep this thread holds each machine's lock, by machine folder.
thread_local std::map<std::string, int> held_locks;

}  // namespace

MachineLock::MachineLock(const Machine& machine) : root_(machine.root().string()) {
    if (held_locks[root_]++ > 0) return;
    const fs::path path = machine.root() / ".lock";
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) return;  // no machine folder: nothing to protect
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
}

MachineLock::~MachineLock() {
    if (--held_locks[root_] == 0) held_locks.erase(root_);
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

Machine::Machine(std::filesystem::path root) : root_(std::move(root)) {}

std::expected<Machine, std::string> Machine::from_env() {
    const char* value = std::getenv(machine_env);
    if (value == nullptr || *value == '\0') {
        return std::unexpected(std::string(machine_env) + " is not set");
    }
    fs::path root(value);
    std::error_code ec;
    if (!fs::is_regular_file(root / "machine.json", ec)) {
        return std::unexpected("no simulated machine at " + root.string());
    }
    return Machine(std::move(root));
}

std::filesystem::path Machine::drive(char letter) const {
    const unsigned char c = static_cast<unsigned char>(letter);
    if (std::isalpha(c) && c < 0x80) {
        return root_ / "drives" / std::string(1, static_cast<char>(std::toupper(c)));
    }
    // Below a regular file, so nothing can ever be created there.
    return root_ / "machine.json" / "no-drive";
}

std::filesystem::path Machine::system32() const {
    return drive('C') / "Windows" / "System32";
}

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
    temp += ".tmp." + std::to_string(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        complain(temp, errno);
        return;
    }
    const bool written = write_all(fd, dump_pretty(value));
    const int write_error = errno;
    ::close(fd);
    if (!written) {
        complain(temp, write_error);
        ::unlink(temp.c_str());
        return;
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        complain(target, errno);
        ::unlink(temp.c_str());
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

std::uint64_t Machine::counter(std::string_view name) const {
    return count_of(load("counters.json"), name);
}

void Machine::log_tool_run(std::string_view tool, const std::vector<std::string>& args,
                           int exit_code) const {
    const nlohmann::ordered_json entry = {{"tool", tool}, {"args", args}, {"exit_code", exit_code}};
    const std::string line =
        entry.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    MachineLock lock(*this);
    const fs::path path = root_ / "tools.log";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        complain(path, errno);
        return;
    }
    if (!write_all(fd, line)) complain(path, errno);
    ::close(fd);
}

}  // namespace norvik::sim
