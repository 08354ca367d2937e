#include "setup/dir_size.hpp"

#include "platform/platform.hpp"

namespace norvik::setup {

std::uint64_t dir_size(const std::filesystem::path& folder) {
    const auto entries = platform::list_folder(folder);
    if (!entries) return 0;
    std::uint64_t total = 0;
    for (const platform::FolderEntry& entry : *entries) {
        if (entry.kind == platform::FolderEntry::Kind::folder)
            total += dir_size(folder / entry.name);
        else
            total += entry.size;  // a link counts with its own listed size
    }
    return total;
}

}  // namespace norvik::setup
