// imdisk of the simulated machine: attaches a RAM disk at a drive letter
// (drives/<L> comes into being, empty) and detaches it again (drives/<L> goes
// with everything on it). Attached disks are listed in ramdisks.json:
//   {"R": {"device": 0, "size_bytes": 2147483648, "filesystem": "NTFS",
//          "label": "NorvikRAM"}, ...}
#include "drive_letter.hpp"
#include "imdisk_options.hpp"
#include "platform/platform.hpp"
#include "tools.hpp"

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

namespace norvik::winsim {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* ramdisks_file = "ramdisks.json";

// Exit codes of the real tool.
constexpr int exit_syntax = 1;
constexpr int exit_no_device = 1;
constexpr int exit_create_failed = 3;
constexpr int exit_bad_mount_point = 9;
constexpr int exit_no_memory = 11;

// Output lines end in CRLF, as the real tool's do.
void out(const std::string& line) { std::fputs((line + "\r\n").c_str(), stdout); }
// Standard output is flushed first, so anything printed before the error comes out ahead of it
// when both streams go to one place.
int fail(int code, const std::string& line) {
    std::fflush(stdout);
    std::fputs((line + "\r\n").c_str(), stderr);
    return code;
}

// Any stored value that is not an object counts as no disks attached.
json disks_of(json value) { return value.is_object() ? value : json::object(); }

// Returns the lowest device number no entry uses, ignoring entries without an integer device. With
// devices 0, 1 and 3 in use, the loop stops at 2.
int next_device_number(const json& disks) {
    std::set<int> used;
    for (const auto& disk : disks) {
        if (disk.is_object() && disk.contains("device") && disk["device"].is_number_integer())
            used.insert(disk["device"].get<int>());
    }
    int number = 0;
    while (used.contains(number)) ++number;
    return number;
}

// Reads memory.total_bytes from the machine settings. It returns 0 when that member is absent, is
// not an unsigned integer, or the settings are not an object, and attach reads 0 as no limit.
std::uint64_t total_memory(const sim::Machine& machine) {
    const json settings = machine.settings();
    const json* memory = settings.is_object() && settings.contains("memory") ? &settings["memory"] : nullptr;
    if (memory == nullptr || !memory->is_object() || !memory->contains("total_bytes")) return 0;
    const json& total = (*memory)["total_bytes"];
    return total.is_number_unsigned() ? total.get<std::uint64_t>() : 0;
}

// Sizes from 1 GiB up print in GB and smaller ones in MB, both to one decimal. 2147483648 gives
// "2.0 GB" and 536870912 gives "512.0 MB".
std::string size_text(std::uint64_t bytes) {
    char text[64];
    constexpr double gib = 1024.0 * 1024 * 1024;
    if (static_cast<double>(bytes) >= gib)
        std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / gib);
    else
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024));
    return text;
}

int print_formatting(char letter, std::uint64_t size_bytes, const std::string& filesystem) {
    out(std::string("Formatting disk ") + letter + ":...");
    out("The type of the file system is RAW.");
    out("The new file system is " + filesystem + ".");
    out("QuickFormatting " + size_text(size_bytes));
    out("Creating file system structures.");
    out("Format complete.");
    return 0;
}

// Checks the size and the memory limit before touching the machine. Then, within one update of
// ramdisks.json, it refuses a letter whose folder already exists, creates and maps the folder, and
// records the disk. The format lines are printed only after that update succeeds.
int attach(const sim::Machine& machine, const ImdiskOptions& options, char letter) {
    if (!options.size_bytes || *options.size_bytes == 0)
        return fail(exit_syntax, "The size of the virtual disk must be given with -s.");
    const std::uint64_t memory = total_memory(machine);
    out("Creating device...");
    // The memory limit is checked after "Creating device..." is printed, so an oversized disk
    // still shows that line before the error.
    if (memory != 0 && *options.size_bytes > memory)
        return fail(exit_no_memory, "Not enough memory to create the virtual disk.");

    std::string filesystem;
    std::string label;
    // Without -p the disk is recorded as RAW with an empty label. With -p but no /fs: it is NTFS.
    // The name is upper-cased, so /fs:exfat is stored as EXFAT.
    if (options.format) {
        filesystem = format_switch(*options.format, "fs").value_or("NTFS");
        for (char& c : filesystem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        label = format_switch(*options.format, "v").value_or("");
    }

    const fs::path root = machine.drive(letter);
    const auto result = machine.update(ramdisks_file, [&](json& value) {
        value = disks_of(std::move(value));
        std::error_code ec;
        // symlink_status makes a link at the drive folder count as in use even when the link's
        // target is gone.
        if (fs::exists(fs::symlink_status(root, ec)))
            return fail(exit_bad_mount_point, std::string("Drive letter ") + letter + ": is already in use.");
        fs::create_directories(root, ec);
        if (ec) return fail(exit_create_failed, "Error creating virtual disk: " + ec.message());
        if (auto mapped = map_drive_letter(letter, root); !mapped)
            return fail(exit_create_failed, "Error creating virtual disk: " + mapped.error());
        // The number is taken before this entry is added, so the new disk gets the lowest free
        // number.
        const int device = next_device_number(value);
        value[std::string(1, letter)] = {{"device", device},
                                         {"size_bytes", *options.size_bytes},
                                         {"filesystem", options.format ? filesystem : "RAW"},
                                         {"label", label}};
        out("Created device " + std::to_string(device) + ": " + letter + ": -> Image in memory");
        return 0;
    });
    // A failed write of the state file is reported first. Otherwise the lambda's own code is
    // returned, which is nonzero when it refused.
    if (!result) return state_write_failed("imdisk", ramdisks_file, result.error());
    if (*result != 0) return *result;
    if (options.format) print_formatting(letter, *options.size_bytes, filesystem);
    out("Notifying applications...");
    out("Done.");
    return 0;
}

int detach(const sim::Machine& machine, ImdiskAction action, char letter) {
    const fs::path root = machine.drive(letter);
    const auto found = machine.update(ramdisks_file, [&](json& value) {
        value = disks_of(std::move(value));
        const std::string key(1, letter);
        // An unknown letter leaves the state unchanged and yields false, which becomes "No such
        // device." below.
        if (!value.contains(key)) return false;
        value.erase(key);
        // The disk goes with what it held; links on it are not followed.
        (void)platform::remove_tree(root, /*keep_folder=*/false);
        return true;
    });
    if (!found) return state_write_failed("imdisk", ramdisks_file, found.error());
    if (!*found) return fail(exit_no_device, "No such device.");
    // -d and -D have the same effect here; only this first message differs.
    out(action == ImdiskAction::force_detach ? "Forcing dismount..." : "Dismounting filesystem...");
    out("Removing device...");
    out("Removing mountpoint...");
    out("Done.");
    return 0;
}

}  // namespace

int imdisk_main(const sim::Machine& machine, const Args& args) {
    const auto options = parse_imdisk_options(args);
    if (!options) return fail(exit_syntax, "Syntax error: only -a -s SIZE -m L: [-p PARAMS] and -D -m L: are simulated.");
    if (!options->mount_point) return fail(exit_bad_mount_point, "A mount point must be given with -m.");
    const auto letter = parse_mount_point(*options->mount_point);
    if (!letter) return fail(exit_bad_mount_point, "Invalid mount point: " + *options->mount_point);
    if (options->action == ImdiskAction::attach) return attach(machine, *options, *letter);
    return detach(machine, options->action, *letter);
}

}  // namespace norvik::winsim
