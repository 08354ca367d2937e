// The simulated machine's state, the same in both of its builds: the
// environment and the tools' log are machine_posix.cpp on Linux and winsim's
// win32_machine.cpp on Windows.
#include "platform/sim/machine.hpp"

#include "platform/sim/state_file.hpp"

#include <cctype>
#include <cstdio>
#include <map>
#include <utility>

namespace norvik::sim {

namespace fs = std::filesystem;

namespace {

// How deep this thread holds each machine's lock, by machine folder.
thread_local std::map<fs::path::string_type, int> held_locks;

// Dumps that never throw on invalid UTF-8 in a text (it becomes U+FFFD).
std::string dump_pretty(const nlohmann::json& value) {
    return value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace

MachineLock::MachineLock(const Machine& machine) : root_(machine.root().native()) {
    if (held_locks[root_]++ > 0) return;
    // Without a machine folder there is nothing to protect.
    if (auto lock = platform::FileLock::acquire(machine.root() / ".lock")) lock_ = std::move(*lock);
}

MachineLock::~MachineLock() {
    if (--held_locks[root_] == 0) held_locks.erase(root_);
}

namespace fs = std::filesystem;

Machine::Machine(std::filesystem::path root) : root_(std::move(root)) {}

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

platform::Result<void> Machine::store(std::string_view file, const nlohmann::json& value) const {
    MachineLock lock(*this);
    return store_unlocked(file, value);
}

nlohmann::json Machine::load_unlocked(std::string_view file) const {
    const auto bytes = platform::read_file(root_ / file);
    if (!bytes) return nullptr;
    nlohmann::json value = nlohmann::json::parse(*bytes, nullptr, false);
    if (value.is_discarded()) return nullptr;
    return value;
}

platform::Result<void> Machine::store_unlocked(std::string_view file, const nlohmann::json& value) const {
    return platform::sim_detail::replace_state_file(root_ / file, dump_pretty(value));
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

// The counters are the machine's bookkeeping for tests, not its state: a
// count that cannot be stored is said, and the run goes on.
std::uint64_t Machine::bump_counter(std::string_view name) const {
    std::uint64_t next = 0;
    const auto stored = update("counters.json", [&](nlohmann::json& counters) {
        if (!counters.is_object()) counters = nlohmann::json::object();
        next = count_of(counters, name) + 1;
        counters[std::string(name)] = next;
    });
    if (!stored) {
        std::fprintf(stderr, "simulated machine: cannot count %s: %s\n", std::string(name).c_str(),
                     stored.error().text.c_str());
    }
    return next;
}

std::uint64_t Machine::counter(std::string_view name) const {
    return count_of(load("counters.json"), name);
}

}  // namespace norvik::sim
