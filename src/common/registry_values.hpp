#pragma once
// Reading registry values by the type rules the program uses.

#include "platform/platform.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace norvik {

// A number: REG_DWORD of 4 bytes (little-endian) or REG_DWORD_BIG_ENDIAN of
// 4 bytes (big-endian); anything else is absent.
std::optional<std::uint32_t> reg_number(const platform::RegValue& value);
// A text: REG_SZ, REG_EXPAND_SZ or REG_MULTI_SZ decoded from UTF-16 (unpaired
// surrogates become U+FFFD), trailing NULs removed, NULs between the strings
// of a REG_MULTI_SZ turned into line feeds; anything else is absent.
[[nodiscard]] std::optional<std::string> reg_text(const platform::RegValue& value);

// Opens `subkey` with KEY_READ, reads `name`, closes the key.
std::optional<platform::RegValue> reg_read(platform::Hive hive, std::string_view subkey,
                                           std::string_view name);

// A 4-byte REG_DWORD.
platform::RegValue reg_dword(std::uint32_t number);

}  // namespace norvik
