/*
 * Verifies Ed25519 minisign signatures with libsodium, either over data held whole or over data
 * fed in pieces. Every entry point first makes sure libsodium is initialised and that the
 * signature's key id equals the key's. Every success ends with check_global, so the trusted
 * comment is accepted only together with the signature it was signed with. The streaming check
 * keeps its key, signature and BLAKE2b state behind a pointer, so a move transfers only the
 * pointer; its calls go start, then add for each piece in order, then finish.
 */
#include "shell/plugins/minisign_verify.hpp"

#include "base/failure.hpp"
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

// Only a label check: it refuses a mismatch early and names both ids in minisign's printed form,
// while the cryptographic checks still rest on the key itself.
std::expected<void, std::string> check_key_id(const MinisignPublicKey& key, const MinisignSignature& sig) {
    if (sig.key_id == key.key_id) return {};
    return std::unexpected("the signature's key id " + key_id_text(sig.key_id) + " is not the public key's id " +
                           key_id_text(key.key_id));
}

std::expected<void, std::string> check_global(const MinisignPublicKey& key, const MinisignSignature& sig) {
    // The globally signed message is the 64 signature bytes followed by the trusted comment
    // without its prefix; a comment of 10 characters gives a 74-byte message.
    std::string signed_comment(sig.signature.begin(), sig.signature.end());
    signed_comment += sig.trusted_comment;
    if (!ed25519_ok(sig.global_signature, bytes_of(signed_comment), signed_comment.size(), key.key)) {
        return std::unexpected(std::string("the signature's trusted comment does not verify"));
    }
    return {};
}

const std::string data_mismatch = "the signature does not match the package";

}  // namespace

struct MinisignStreamCheck::State {
    MinisignPublicKey key;
    MinisignSignature sig;
    crypto_generichash_state hash;
};

MinisignStreamCheck::MinisignStreamCheck(std::unique_ptr<State> state) : state_(std::move(state)) {}
MinisignStreamCheck::MinisignStreamCheck(MinisignStreamCheck&&) noexcept = default;
MinisignStreamCheck& MinisignStreamCheck::operator=(MinisignStreamCheck&&) noexcept = default;
MinisignStreamCheck::~MinisignStreamCheck() = default;

std::expected<MinisignStreamCheck, std::string> MinisignStreamCheck::start(const MinisignPublicKey& key,
                                                                           const MinisignSignature& sig) {
    NORVIK_TRY(init_sodium());
    NORVIK_TRY(check_key_id(key, sig));
    if (!sig.prehashed) {
        return std::unexpected(std::string("the signature is of minisign's legacy form; packages must be signed "
                                           "prehashed"));
    }
    auto state = std::make_unique<State>();
    state->key = key;
    state->sig = sig;
    // No key and the 64-byte output length give the unkeyed BLAKE2b-512 digest that prehashed
    // signatures are made over.
    if (crypto_generichash_init(&state->hash, nullptr, 0, crypto_generichash_BYTES_MAX) != 0) {
        return std::unexpected(std::string("the package could not be hashed"));
    }
    return MinisignStreamCheck(std::move(state));
}

void MinisignStreamCheck::add(std::string_view bytes) {
    // Pieces must come in the order of the data, because the digest, and so the verdict, depends
    // on that order.
    crypto_generichash_update(&state_->hash, bytes_of(bytes), bytes.size());
}

std::expected<void, std::string> MinisignStreamCheck::finish() {
    unsigned char digest[crypto_generichash_BYTES_MAX];
    if (crypto_generichash_final(&state_->hash, digest, sizeof digest) != 0) {
        return std::unexpected(std::string("the package could not be hashed"));
    }
    // The data signature is checked before the global one, so a package mismatch is reported as
    // such even when the comment would also fail.
    if (!ed25519_ok(state_->sig.signature, digest, sizeof digest, state_->key.key)) {
        return std::unexpected(data_mismatch);
    }
    return check_global(state_->key, state_->sig);
}

std::expected<void, std::string> verify_minisign_trusted_comment(const MinisignPublicKey& key,
                                                                 const MinisignSignature& sig) {
    NORVIK_TRY(init_sodium());
    NORVIK_TRY(check_key_id(key, sig));
    return check_global(key, sig);
}

std::expected<void, std::string> verify_minisign(const MinisignPublicKey& key, const MinisignSignature& sig,
                                                 std::string_view data) {
    NORVIK_TRY(init_sodium());
    if (auto same = check_key_id(key, sig); !same) return same;

    bool data_ok = false;
    if (sig.prehashed) {
        unsigned char digest[crypto_generichash_BYTES_MAX];
        static_assert(sizeof digest == 64);
        // The one-shot form of the digest that MinisignStreamCheck builds piece by piece, so both
        // paths verify the same 64 bytes.
        if (crypto_generichash(digest, sizeof digest, bytes_of(data), data.size(), nullptr, 0) != 0) {
            return std::unexpected(std::string("the package could not be hashed"));
        }
        data_ok = ed25519_ok(sig.signature, digest, sizeof digest, key.key);
    } else {
        // The legacy form verifies the data itself, which works here because all of the data is at
        // hand.
        data_ok = ed25519_ok(sig.signature, bytes_of(data), data.size(), key.key);
    }
    if (!data_ok) return std::unexpected(data_mismatch);
    return check_global(key, sig);
}

}  // namespace norvik::plugins
