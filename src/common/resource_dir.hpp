#pragma once
// Where the program's resource folder is, as the shell finds it.

#include <expected>
#include <filesystem>
#include <functional>
#include <string>

namespace norvik {

// The program's resource folder, or the shell's error text.
using ResourceDirLookup = std::function<std::expected<std::filesystem::path, std::string>()>;

}  // namespace norvik
