#pragma once
// Content-security-policy source tokens for scripts.

#include <cstdint>
#include <span>
#include <string>

namespace norvik::shell {

// "'sha256-" + Base64(SHA-256(bytes)) + "'", 53 characters.
std::string sha256_csp_token(std::span<const std::uint8_t> bytes);

}  // namespace norvik::shell
