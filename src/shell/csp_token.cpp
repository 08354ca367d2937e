/*
 * Hashes bytes with SHA-256 and Base64-encodes the 32-byte digest into 44 characters, wrapped as a
 * quoted sha256 source token.
 */
#include "shell/csp_token.hpp"

#include <sodium.h>

namespace norvik::shell {

std::string sha256_csp_token(std::span<const std::uint8_t> bytes) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, bytes.data(), bytes.size());
    // The encoded length includes the terminating NUL that sodium_bin2base64 writes.
    char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
    return "'sha256-" + std::string(b64) + "'";
}

}  // namespace norvik::shell
