#pragma once
// A minisign key pair made by the real `minisign` tool (no password), and
// signatures made with it.

#include <filesystem>
#include <string>

namespace norvik::plugins::test {

struct SignOptions {
    bool legacy = false;  // "Ed" over the data instead of "ED" over its BLAKE2b-512
    // minisign's own fields and the release version, as a release is signed
    std::string trusted_comment = "timestamp:1700000000\tfile:norvik-setup\tversion:0.4.0";
};

class MinisignKeys {
public:
    explicit MinisignKeys(const std::filesystem::path& folder);

    std::string public_key_file() const;     // the two-line file
    std::string public_key_setting() const;  // its Base64

    // The whole .minisig file for `data`.
    std::string sign(const std::string& data, const SignOptions& options = {}) const;

private:
    std::filesystem::path folder_;
};

}  // namespace norvik::plugins::test
