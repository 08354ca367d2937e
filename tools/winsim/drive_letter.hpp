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

}  // namespace norvik::winsim
