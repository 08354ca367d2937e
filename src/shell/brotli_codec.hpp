#pragma once
// Brotli compression of the embedded page's files.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace norvik::shell {

std::expected<std::vector<std::uint8_t>, std::string> brotli_compress(std::span<const std::uint8_t> bytes);
std::expected<std::vector<std::uint8_t>, std::string> brotli_decompress(std::span<const std::uint8_t> bytes);

}  // namespace norvik::shell
