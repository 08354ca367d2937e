#pragma once
// Bytes as hexadecimal text, two digits a byte, and back.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace norvik {

// Lower-case digits.
std::string hex_text(std::span<const std::uint8_t> bytes);
// Digits of either case; nullopt for an odd length or any other character.
std::optional<std::vector<std::uint8_t>> hex_bytes(std::string_view text);
// The value of one digit of either case; -1 for any other character.
int hex_digit(char c);

}  // namespace norvik
