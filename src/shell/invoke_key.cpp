/*
 * Draws 32 random bytes, returns them as 64 hexadecimal characters and wipes the raw bytes.
 */
#include "shell/invoke_key.hpp"

#include <sodium.h>

namespace norvik::shell {

std::string make_invoke_key() {
    unsigned char raw[32];
    randombytes_buf(raw, sizeof raw);
    char hex[sizeof raw * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
    sodium_memzero(raw, sizeof raw);
    return hex;
}

}  // namespace norvik::shell
