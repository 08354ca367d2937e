#pragma once
// Total bytes stored below a folder.

#include <cstdint>
#include <filesystem>

namespace norvik::setup {

// Sums the sizes of every entry below the folder, descending into real
// folders only: a link (symbolic link or junction) counts with its own size
// and is never followed. 0 when the folder cannot be listed.
std::uint64_t dir_size(const std::filesystem::path& folder);

}  // namespace norvik::setup
