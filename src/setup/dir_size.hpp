#pragma once
// Total bytes stored below a folder.

#include <cstdint>
#include <filesystem>

namespace norvik::setup {

// Sums the sizes of every file below the folder, walking real folders only:
// a link (symbolic link or junction) counts 0 and is never followed, the
// folder's own name included. 0 when the folder cannot be opened.
std::uint64_t dir_size(const std::filesystem::path& folder);

}  // namespace norvik::setup
