#pragma once
// Whole-file reads and writes with operating-system error texts.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace norvik::setup {

inline constexpr std::string_view invalid_utf8_text = "stream did not contain valid UTF-8";

// The file's bytes, or the operating-system error text.
[[nodiscard]] std::expected<std::string, std::string> read_file_bytes(const std::filesystem::path& path);
// The file's bytes when they are valid UTF-8; else invalid_utf8_text or the
// operating-system error text.
[[nodiscard]] std::expected<std::string, std::string> read_file_utf8(const std::filesystem::path& path);
// Creates the file or replaces its content in place: the game's own files
// keep their identity (links to them, their attributes), as the game and
// FiveM rewrite them the same way.
[[nodiscard]] std::expected<void, std::string> write_file_bytes(const std::filesystem::path& path,
                                                  std::string_view bytes);

// The operating-system error text of a failed std::filesystem call.
std::string os_error_text(const std::error_code& ec);

}  // namespace norvik::setup
