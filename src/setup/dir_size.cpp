#include "setup/dir_size.hpp"

#include "platform/platform.hpp"

#include <system_error>

namespace norvik::setup {

namespace fs = std::filesystem;

std::uint64_t dir_size(const fs::path& folder) {
    std::uint64_t total = 0;
    std::error_code list_error;
    for (fs::directory_iterator it(folder, list_error); !list_error && it != fs::directory_iterator();
         it.increment(list_error)) {
        const fs::directory_entry& entry = *it;
        std::error_code ec;
        // The listing's own type: a link is reported as a link, not as what
        // it points to, and its listed size is 0.
        if (entry.is_symlink(ec) || ec) continue;
        if (entry.is_directory(ec)) {
            if (!platform::is_link(entry.path())) total += dir_size(entry.path());
            continue;
        }
        if (ec) continue;
        const std::uintmax_t size = entry.file_size(ec);
        if (!ec) total += size;
    }
    return total;
}

}  // namespace norvik::setup
