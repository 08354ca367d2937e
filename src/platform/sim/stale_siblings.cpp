/*
 * Deletes leftover temporary files named "<target name>.<pid>.<n>.tmp" beside a target once their
 * writing process no longer exists. remove_stale_siblings scans the target's folder, writer_of
 * takes the pid out of each matching name and has_ended probes it with signal 0.
 */
#include "platform/sim/stale_siblings.hpp"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace norvik::platform::sim_detail {

namespace {

namespace fs = std::filesystem;

bool all_digits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The writer's process id in "<pid>.<n>.tmp"; none when the rest is not that.
std::optional<pid_t> writer_of(std::string_view rest) {
    // Example: the rest "123.4.tmp" gives pid 123, while "123.tmp", "x.4.tmp", "1.2.3.tmp" and
    // "0.4.tmp" give none.
    if (!rest.ends_with(".tmp")) return std::nullopt;
    rest.remove_suffix(4);
    const std::size_t dot = rest.find('.');
    if (dot == std::string_view::npos || !all_digits(rest.substr(0, dot)) || !all_digits(rest.substr(dot + 1))) {
        return std::nullopt;
    }
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + dot, pid);
    if (error != std::errc() || pid <= 0) return std::nullopt;
    return pid;
}

// Only a process that is certainly gone counts as not running.
bool has_ended(pid_t pid) { return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

void remove_stale_siblings(const fs::path& target) {
    const std::string prefix = target.filename().string() + ".";
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::error_code ec;
    // An error opening or advancing the folder ends the scan silently.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code kind_error;
        // Links and anything that is not a regular file are skipped.
        if (!name.starts_with(prefix) || !it->is_regular_file(kind_error) || it->is_symlink(kind_error)) continue;
        const auto writer = writer_of(std::string_view(name).substr(prefix.size()));
        if (writer && has_ended(*writer)) ::unlink(it->path().c_str());
    }
}

}  // namespace norvik::platform::sim_detail
