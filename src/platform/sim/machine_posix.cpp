// The simulated machine on Linux: its folder from the environment, and the
// tools' log appended to.
#include "platform/sim/machine.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace norvik::sim {

namespace {

namespace fs = std::filesystem;

// Returns false with errno still holding the write's error, which the caller passes to complain.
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

// An empty variable counts as unset; a folder is a machine only when it holds machine.json as a
// regular file.
std::expected<Machine, std::string> Machine::from_env() {
    const char* value = std::getenv(machine_env);
    if (value == nullptr || *value == '\0') {
        return std::unexpected(std::string(machine_env) + " is not set");
    }
    fs::path root(value);
    std::error_code ec;
    // Any error testing the path, such as a permission error, is kept in ec and reported as no
    // machine rather than thrown.
    if (!fs::is_regular_file(root / "machine.json", ec)) {
        return std::unexpected("no simulated machine at " + root.string());
    }
    return Machine(std::move(root));
}

void Machine::log_tool_run(std::string_view tool, const std::vector<std::string>& args,
                           int exit_code) const {
    // An ordered_json keeps the members in the order tool, args, exit_code; the dump with indent
    // -1 gives one line, and invalid UTF-8 becomes U+FFFD instead of throwing.
    const nlohmann::ordered_json entry = {{"tool", tool}, {"args", args}, {"exit_code", exit_code}};
    const std::string line =
        entry.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    // The line is built before the lock is taken, so the lock covers only the open and the append.
    MachineLock lock(*this);
    const fs::path path = root_ / "tools.log";
    // O_APPEND puts each write at the current end, after lines appended by other processes.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        complain(path, errno);
        return;
    }
    // A failed log write is only reported on stderr; the tool's run and its exit code are
    // unaffected.
    if (!write_all(fd, line)) complain(path, errno);
    ::close(fd);
}

}  // namespace norvik::sim
