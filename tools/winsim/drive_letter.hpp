#pragma once
// A RAM disk's drive letter made to show the disk's folder of the machine.

#include <expected>
#include <filesystem>
#include <string>

namespace norvik::winsim {

// Linux: nothing to do, the core's drive root of L is the machine's drives/L.
// Windows: DefineDosDeviceW. Under Wine, which accepts that call and maps
// nothing, the prefix's dosdevices entry "l:" is linked to the folder's Unix
// path (with the host's ln, which Wine starts as a Unix program); the
// letter then shows the folder while it exists and nothing after it goes.
std::expected<void, std::string> map_drive_letter(char letter, const std::filesystem::path& folder);

// Wine reads a prefix's drive links when a process starts, so a link made
// while the program runs shows to it too late: under Wine, every letter a
// RAM disk may take that no drive holds now is linked ahead to the machine's
// drives/L, which shows no drive until a disk is attached there. Nothing
// elsewhere.
std::expected<void, std::string> prepare_drive_letters(const std::filesystem::path& drives_folder);

}  // namespace norvik::winsim
