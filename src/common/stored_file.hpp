#pragma once
// What the program's stores (the settings store, the journal, the backup
// list) agree on when they read their files back.

#include "platform/platform.hpp"

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace norvik {

// A UTF-8 byte-order mark at the start of the text: the JSON parser would
// skip it, but a stored file the program wrote never has one.
bool starts_with_byte_order_mark(std::string_view text);

// A read that failed because nothing is there: the file or a folder on its
// way is missing. Any other failure (access denied, a sharing violation)
// means the file may be there and unreadable.
bool is_missing(const platform::OsError& error);

// FOLDER / STEM-N.EXTENSION, N the first number from 1 at which nothing
// stands, so that a copy kept there never replaces an earlier one.
[[nodiscard]] std::expected<std::filesystem::path, std::string> first_free_name(const std::filesystem::path& folder,
                                                                                std::string_view stem,
                                                                                std::string_view extension);

}  // namespace norvik
