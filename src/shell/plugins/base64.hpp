#pragma once
// Strict standard Base64 (with padding, no whitespace), as minisign writes it.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace norvik::plugins {

// Fails on any character outside the alphabet, missing padding, or a result
// longer than `max_bytes`.
std::expected<std::string, std::string> decode_base64(std::string_view text, std::size_t max_bytes);

std::string encode_base64(std::string_view bytes);

}  // namespace norvik::plugins
