#include "shell/plugins/minisign.hpp"

#include "shell/plugins/sodium_init.hpp"

#include <sodium.h>

#include <string>

namespace norvik::plugins {

namespace {

const unsigned char* bytes_of(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

bool ed25519_ok(const std::array<std::uint8_t, 64>& sig, const unsigned char* msg, std::size_t len,
                const std::array<std::uint8_t, 32>& key) {
    return crypto_sign_verify_detached(sig.data(), msg, len, key.data()) == 0;
}

}  // namespace

std::expected<void, std::string> verify_minisign(const MinisignPublicKey& key, const MinisignSignature& sig,
                                                 std::string_view data) {
    if (auto ready = init_sodium(); !ready) return std::unexpected(ready.error());
    if (sig.key_id != key.key_id) {
        return std::unexpected("the signature's key id " + key_id_text(sig.key_id) +
                               " is not the public key's id " + key_id_text(key.key_id));
    }

    bool data_ok = false;
    if (sig.prehashed) {
        unsigned char digest[crypto_generichash_BYTES_MAX];
        static_assert(sizeof digest == 64);
        if (crypto_generichash(digest, sizeof digest, bytes_of(data), data.size(), nullptr, 0) != 0) {
            return std::unexpected(std::string("the package could not be hashed"));
        }
        data_ok = ed25519_ok(sig.signature, digest, sizeof digest, key.key);
    } else {
        data_ok = ed25519_ok(sig.signature, bytes_of(data), data.size(), key.key);
    }
    if (!data_ok) return std::unexpected(std::string("the signature does not match the package"));

    std::string signed_comment(sig.signature.begin(), sig.signature.end());
    signed_comment += sig.trusted_comment;
    if (!ed25519_ok(sig.global_signature, bytes_of(signed_comment), signed_comment.size(), key.key)) {
        return std::unexpected(std::string("the signature's trusted comment does not verify"));
    }
    return {};
}

}  // namespace norvik::plugins
