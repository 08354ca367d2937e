#pragma once
// A copy of a damaged file's bytes, kept before the file is rewritten.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace norvik {

// Writes the bytes to a new file `STEM-N.json` in the folder, N the first
// number at which nothing stands; an earlier copy is never written over.
// The copy's path, or the error text.
[[nodiscard]] std::expected<std::filesystem::path, std::string> keep_copy(const std::filesystem::path& folder,
                                                                          std::string_view stem,
                                                                          std::string_view bytes);

}  // namespace norvik
