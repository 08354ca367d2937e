#pragma once
// Checking data against a minisign signature.

#include "shell/plugins/minisign.hpp"

#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace norvik::plugins {

// Key ids equal, the signature over the data, then the global signature.
std::expected<void, std::string> verify_minisign(const MinisignPublicKey& key, const MinisignSignature& sig,
                                                 std::string_view data);

// The key ids equal and the global signature over the signature and its
// trusted comment: after this the trusted comment can be believed, before any
// of the data is seen.
std::expected<void, std::string> verify_minisign_trusted_comment(const MinisignPublicKey& key,
                                                                 const MinisignSignature& sig);

// verify_minisign for data that arrives piece by piece: the BLAKE2b-512
// digest of a prehashed signature is taken as the pieces come. The legacy
// form signs the data itself and would need all of it at once, so it is
// refused here.
class MinisignStreamCheck {
public:
    // Fails at once for a signature of another key or of the legacy form.
    static std::expected<MinisignStreamCheck, std::string> start(const MinisignPublicKey& key,
                                                                 const MinisignSignature& sig);
    MinisignStreamCheck(MinisignStreamCheck&&) noexcept;
    MinisignStreamCheck& operator=(MinisignStreamCheck&&) noexcept;
    ~MinisignStreamCheck();

    void add(std::string_view bytes);
    // The signature over all the pieces, then the global signature.
    std::expected<void, std::string> finish();

private:
    struct State;
    explicit MinisignStreamCheck(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace norvik::plugins
