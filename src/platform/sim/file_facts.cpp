// File-system facts: links are symbolic links here; drive letters map to
// drives/<LETTER> in the machine folder.
#include "platform/platform.hpp"
#include "platform/sim/machine.hpp"

#include <cctype>
#include <cerrno>
#include <system_error>

namespace norvik::platform {

namespace fs = std::filesystem;

namespace {

// The OS calls take C strings, which would see only the part of the path before a NUL. Callers
// treat such a path as absent or not matching.
bool has_nul(const fs::path& path) { return path.native().find('\0') != fs::path::string_type::npos; }

// A missing path reports `none` even though `ec` is set in that case. The types `none` and
// `unknown` report `unreadable`.
PathKind kind_of(const fs::file_status& status, const std::error_code& ec) {
    switch (status.type()) {
    case fs::file_type::not_found: return PathKind::none;
    case fs::file_type::regular: return PathKind::file;
    case fs::file_type::directory: return PathKind::folder;
    case fs::file_type::symlink: return PathKind::link;
    case fs::file_type::none:
    case fs::file_type::unknown: return PathKind::unreadable;
    // Block and character devices, FIFOs and sockets become `other`, unless the status call also
    // reported an error.
    default: return ec ? PathKind::unreadable : PathKind::other;
    }
}

}  // namespace

bool is_link(const fs::path& path) {
    std::error_code ec;
    // Any error while checking, including a missing path, reads as not a link.
    return fs::is_symlink(path, ec);
}

// Without a machine, a drive has no root: the path never exists.
fs::path drive_root(char letter) {
    auto machine = sim::Machine::from_env();
    // No such entry exists under `/proc/self`, so every check on this path reports it absent.
    if (!machine) return fs::path("/proc/self/no-machine/no-drive");
    return machine->drive(letter);
}

Result<std::string> volume_label(char letter) {
    auto machine = sim::Machine::from_env();
    // Links are followed, so the drive's folder must lead to something present.
    if (!machine || !is_present(target_kind(machine->drive(letter)))) {
        return std::unexpected(os_error(win_error::path_not_found));
    }
    const nlohmann::json disks = machine->load("ramdisks.json");
    // Keys in `ramdisks.json` are upper-case letters, so `'c'` looks up `"C"`.
    const std::string key(1, static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
    // A drive with no entry, or an entry without a string label, gets an empty label rather than
    // an error.
    if (!disks.is_object() || !disks.contains(key) || !disks[key].is_object()) return std::string{};
    const nlohmann::json& label = disks[key]["label"];
    return label.is_string() ? label.get<std::string>() : std::string{};
}

PathKind entry_kind(const fs::path& path) {
    if (has_nul(path)) return PathKind::none;
    std::error_code ec;
    // `symlink_status` does not follow links, so a link reports `link`. `target_kind` below
    // follows them.
    const fs::file_status status = fs::symlink_status(path, ec);
    return kind_of(status, ec);
}

PathKind target_kind(const fs::path& path) {
    if (has_nul(path)) return PathKind::none;
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    return kind_of(status, ec);
}

Result<fs::path> resolved_path(const fs::path& path) {
    if (has_nul(path)) return std::unexpected(os_error(std::error_code(ENOENT, std::generic_category())));
    std::error_code ec;
    // `canonical` needs the path to exist. It resolves every link and every `.` and `..` segment.
    fs::path resolved = fs::canonical(path, ec);
    if (ec) return std::unexpected(os_error(ec));
    return resolved;
}

bool same_entry(const fs::path& a, const fs::path& b) {
    if (has_nul(a) || has_nul(b)) return false;
    std::error_code ec;
    // Any error, such as either path being missing, gives `false`.
    return fs::equivalent(a, b, ec) && !ec;
}

Result<void> create_folders(const fs::path& folder) {
    std::error_code ec;
    // Folders that already exist are not an error. Only missing ones along the path are made.
    fs::create_directories(folder, ec);
    if (ec) return std::unexpected(os_error(ec));
    return {};
}

}  // namespace norvik::platform
