#pragma once
// Whole-file text reads and in-place writes with operating-system error texts
// (the bytes themselves are platform::read_file).

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace norvik::setup {

inline constexpr std::string_view invalid_utf8_text = "stream did not contain valid UTF-8";

// The file's bytes when they are valid UTF-8; else invalid_utf8_text or the
// operating-system error text.
[[nodiscard]] std::expected<std::string, std::string> read_file_utf8(const std::filesystem::path& path);
// Creates the file or replaces its content in place: the game's own files
// keep their identity (links to them, their attributes), as the game and
// FiveM rewrite them the same way.
[[nodiscard]] std::expected<void, std::string> write_file_bytes(const std::filesystem::path& path,
                                                  std::string_view bytes);

}  // namespace norvik::setup
