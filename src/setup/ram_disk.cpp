/*
 * Manages a RAM disk through the imdisk tool. It picks a free letter from RAMDISK_LETTERS, sizes
 * the disk from physical memory, attaches and formats it with the program's volume label, and
 * creates the cache folder on it; detach_ram_disk removes it again. A drive counts as present when
 * its root is present, and is_program_disk recognizes the program's disk by its label.
 */
#include "setup/ram_disk.hpp"

#include "base/failure.hpp"
#include "common/game_paths.hpp"
#include "common/process_runner.hpp"
#include "platform/platform.hpp"
#include "setup/file_text.hpp"

#include <algorithm>
#include <system_error>

namespace norvik::setup {

namespace fs = std::filesystem;

namespace {

bool entry_readable(const fs::path& path) { return platform::is_present(platform::target_kind(path)); }

}  // namespace

fs::path ram_disk_root(std::string_view letter) {
    // A letter that is not exactly one character becomes '\0' before drive_root.
    const char c = letter.size() == 1 ? letter.front() : '\0';
    return platform::drive_root(c);
}

std::uint64_t ram_disk_size_mb() {
    const auto memory = platform::memory_status();
    if (!memory) return 1024;
    // Shifting right by 23 divides bytes by 8 MiB, giving one eighth of RAM in MiB. 16 GiB gives
    // 2048, kept within 1024..4096; when memory status fails, 1024.
    return std::clamp<std::uint64_t>(memory->total_phys >> 23, 1024, 4096);
}

bool imdisk_installed() {
    const auto tool = platform::tool_path("imdisk");
    return tool && is_file_entry(*tool);
}

std::optional<char> free_drive_letter() {
    std::array<bool, 26> in_use{};
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        in_use[static_cast<std::size_t>(letter - 'A')] = entry_readable(platform::drive_root(letter));
    // in_use is indexed by letter - 'A', so every RAMDISK_LETTERS entry must be an upper-case A to
    // Z.
    for (const char letter : RAMDISK_LETTERS)
        if (!in_use[static_cast<std::size_t>(letter - 'A')]) return letter;
    return std::nullopt;
}

std::string first_character(std::string_view text) {
    if (text.empty()) return {};
    const auto lead = static_cast<unsigned char>(text.front());
    std::size_t length = 1;
    // Length comes from the UTF-8 lead byte: 0xC0 and above is two bytes, 0xE0 three, 0xF0 four.
    // The substr cuts it to what the text holds, so "é" followed by more text gives its two bytes.
    if (lead >= 0xF0) length = 4;
    else if (lead >= 0xE0) length = 3;
    else if (lead >= 0xC0) length = 2;
    return std::string(text.substr(0, std::min(length, text.size())));
}

fs::path ram_disk_cache_folder(std::string_view letter) {
    return ram_disk_root(letter) / "NorvikCache";
}

fs::path server_cache_path(const fs::path& app_dir) { return app_dir / "data" / "server-cache"; }

bool drive_present(std::string_view letter) { return entry_readable(ram_disk_root(letter)); }

bool is_program_disk(std::string_view letter) {
    if (letter.size() != 1) return false;
    const auto label = platform::volume_label(letter.front());
    return label && *label == ramdisk_label;
}

std::expected<void, std::string> create_ram_disk(std::string_view letter, std::uint64_t size_mb) {
    if (!imdisk_installed()) return std::unexpected(std::string("ImDisk is not installed"));
    const std::string format = "/fs:ntfs /q /y /v:" + std::string(ramdisk_label);
    const auto attached = run_hidden("imdisk", {"-a", "-s", std::to_string(size_mb) + "M", "-m",
                                                std::string(letter) + ":", "-p", format});
    if (!attached) return failure_of(attached);

    // When the folder cannot be made, the disk is detached again, and any detach error is joined
    // to the first.
    if (auto made = platform::create_folders(ram_disk_cache_folder(letter)); !made) {
        std::string error = made.error().text;
        if (auto detached = detach_ram_disk(letter); !detached) error += "; " + detached.error();
        return std::unexpected(std::move(error));
    }
    return {};
}

std::expected<void, std::string> detach_ram_disk(std::string_view letter) {
    if (!drive_present(letter)) return {};
    const auto detached = run_hidden("imdisk", {"-D", "-m", std::string(letter) + ":"});
    // Success also when the call failed but the drive has gone anyway.
    if (detached || !drive_present(letter)) return {};
    // ImDisk holds no disk there: what has the letter is another volume.
    if (detached.error().find("No such device") != std::string::npos) return {};
    return std::unexpected("The RAM disk at " + std::string(letter) + ": was not detached: " + detached.error());
}

}  // namespace norvik::setup
