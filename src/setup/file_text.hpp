#pragma once
// Whole-file text reads and whole-file replaces of the game's files, with
// operating-system error texts (the bytes themselves are platform::read_file).

#include "platform/platform.hpp"

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace norvik::setup {

inline constexpr std::string_view invalid_utf8_text = "stream did not contain valid UTF-8";

// The file's bytes when they are valid UTF-8; else invalid_utf8_text or the
// operating-system error text.
[[nodiscard]] std::expected<std::string, std::string> read_file_utf8(const std::filesystem::path& path);
// Creates the file or replaces it whole (a kill leaves the old bytes or the
// new ones): a link to it stays a link and the file keeps its attributes.
[[nodiscard]] std::expected<void, std::string> write_file_bytes(const std::filesystem::path& path,
                                                  std::string_view bytes);
// The text of a failed write of the file: the operating-system error text,
// after "no new file can be made in <folder>: " when the folder refuses a new
// file as well (a replace makes its new file beside the old one).
std::string write_failure_text(const std::filesystem::path& file, const platform::OsError& error);
// "<name> is read-only (<path>): nothing was changed" when the file is
// read-only; nothing otherwise.
[[nodiscard]] std::expected<void, std::string> refuse_read_only(std::string_view name,
                                                  const std::filesystem::path& path);

}  // namespace norvik::setup
