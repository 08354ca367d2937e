#pragma once
// minisign public keys and signatures as their files hold them (checked by
// minisign_verify.hpp).
//
// Public-key file: an untrusted comment line, then Base64 of "Ed" || key id
// (8 bytes) || Ed25519 public key (32 bytes).
// Signature file: an untrusted comment line; Base64 of algorithm ("ED":
// signs the BLAKE2b-512 digest of the data, "Ed": legacy, signs the data)
// || key id || signature (64 bytes); a trusted comment line; Base64 of the
// global signature over signature || trusted comment.

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace norvik::plugins {

using MinisignKeyId = std::array<std::uint8_t, 8>;

struct MinisignPublicKey {
    MinisignKeyId key_id{};
    std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
    bool prehashed = true;  // "ED"; false for the legacy "Ed"
    MinisignKeyId key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;  // without its "trusted comment: " prefix
    std::array<std::uint8_t, 64> global_signature{};
};

std::expected<MinisignPublicKey, std::string> parse_minisign_public_key(std::string_view file_text);
std::expected<MinisignSignature, std::string> parse_minisign_signature(std::string_view file_text);

// The key id as minisign prints it: upper-case hex of the little-endian
// number, without leading zeros.
std::string key_id_text(const MinisignKeyId& id);

}  // namespace norvik::plugins
