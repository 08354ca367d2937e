#pragma once
// The ImDisk RAM disk that holds FiveM's server cache.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace norvik::setup {

// Drive letters the RAM disk may take, in the order they are tried.
inline constexpr std::array<char, 11> RAMDISK_LETTERS = {'R', 'Q', 'P', 'O', 'N', 'M',
                                                         'V', 'W', 'X', 'Y', 'Z'};
inline constexpr std::string_view ramdisk_label = "NorvikRAM";

// Total physical memory / 8 in MiB, clamped to 1024..4096; 1024 when the
// memory size cannot be read.
std::uint64_t ram_disk_size_mb();
// imdisk.exe where the tool is run from (platform::tool_path): on Windows
// the system folder.
bool imdisk_installed();
// The first letter of RAMDISK_LETTERS whose drive root does not exist.
std::optional<char> free_drive_letter();

// The first character of a stored letter text (a whole UTF-8 sequence);
// empty for an empty text.
std::string first_character(std::string_view text);
// The root folder of the drive a letter text names; a text of more than one
// byte names no drive.
std::filesystem::path ram_disk_root(std::string_view letter);
// "NorvikCache" in the root of the drive.
std::filesystem::path ram_disk_cache_folder(std::string_view letter);
// data/server-cache in the FiveM application folder.
std::filesystem::path server_cache_path(const std::filesystem::path& app_dir);

// A drive stands at the letter.
bool drive_present(std::string_view letter);
// The drive at the letter is a disk this program made: its volume label is
// ramdisk_label.
bool is_program_disk(std::string_view letter);

// Attaches an NTFS RAM disk of `size_mb` MiB at the letter and creates its
// cache folder; the error text of ImDisk or of the folder creation, after
// which no disk of this call stays attached when it can be detached.
[[nodiscard]] std::expected<void, std::string> create_ram_disk(std::string_view letter, std::uint64_t size_mb);
// Force-detaches the RAM disk at the letter (`imdisk -D -m L:`). No drive
// there, or a drive that is no ImDisk disk ("No such device"), is nothing
// to detach; any other failure with the drive still there is an error text.
[[nodiscard]] std::expected<void, std::string> detach_ram_disk(std::string_view letter);

}  // namespace norvik::setup
