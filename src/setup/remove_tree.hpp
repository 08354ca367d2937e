#pragma once
// Removal of folder trees that never enters a link: a symbolic link or
// junction is removed as itself, what it points to stays.

#include <expected>
#include <filesystem>
#include <string>

namespace norvik::setup {

// Removes the folder and everything in it. Goes on past entries that cannot
// be removed; the first failure's operating-system error text is returned.
std::expected<void, std::string> remove_tree(const std::filesystem::path& folder);

// Removes every entry of the folder, which stays. Failures are ignored.
void empty_folder(const std::filesystem::path& folder);

}  // namespace norvik::setup
