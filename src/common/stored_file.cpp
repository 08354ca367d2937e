/*
 * Helpers for stored files: a test for a UTF-8 byte-order mark, a test for the Windows errors
 * meaning a file or its folder is missing, and a search for an unused numbered file name.
 */
#include "common/stored_file.hpp"

namespace norvik {

bool starts_with_byte_order_mark(std::string_view text) { return text.starts_with("\xEF\xBB\xBF"); }

bool is_missing(const platform::OsError& error) {
    return error.code == platform::win_error::file_not_found || error.code == platform::win_error::path_not_found;
}

std::expected<std::filesystem::path, std::string> first_free_name(const std::filesystem::path& folder,
                                                                  std::string_view stem, std::string_view extension) {
    constexpr int most_names = 10000;
    for (int n = 1; n <= most_names; ++n) {
        std::filesystem::path path =
            folder / platform::to_path(std::string(stem) + "-" + std::to_string(n) + "." + std::string(extension));
        // A name counts as free only where no entry stands; the name is only checked, not created
        // or reserved.
        if (platform::entry_kind(path) == platform::PathKind::none) return path;
    }
    return std::unexpected("no free name for " + std::string(stem));
}

}  // namespace norvik
