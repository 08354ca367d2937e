/*
 * Reads minisign public-key and signature files into fixed-size byte arrays. split_file cuts the
 * text into exactly the expected number of lines, decode_exact turns a Base64 line into exactly
 * the expected number of bytes, and copy_bytes moves fixed slices of those bytes into the result's
 * arrays. Nothing here checks a signature; that is left to whoever receives the parsed values.
 * key_id_text renders a key id for messages.
 */
#include "shell/plugins/minisign.hpp"

#include "base/failure.hpp"
#include "shell/plugins/base64.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

namespace norvik::plugins {

namespace {

constexpr std::string_view untrusted_prefix = "untrusted comment: ";
constexpr std::string_view trusted_prefix = "trusted comment: ";
// Each line is capped, so an oversized file is refused early.
constexpr std::size_t max_line = 8192;

// Lines split at "\n", each without a trailing "\r". One final newline is
// allowed; any other text after the expected lines is not.
std::expected<std::vector<std::string_view>, std::string> split_file(std::string_view text, std::size_t count,
                                                                     std::string_view what) {
    if (text.find('\0') != std::string_view::npos) return std::unexpected(std::string(what) + " holds a NUL byte");
    std::vector<std::string_view> lines;
    // Example: "a\r\nb\n" gives "a" and "b" and stops with nothing left, while "a\nb\n\n" gives a
    // third, empty line and so fails a count of 2. Empty text yields zero lines.
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.size() > max_line) return std::unexpected(std::string(what) + " has a line that is too long");
        lines.push_back(line);
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    if (lines.size() != count) {
        return std::unexpected(std::string(what) + " must have " + std::to_string(count) + " lines, it has " +
                               std::to_string(lines.size()));
    }
    return lines;
}

template <std::size_t N>
void copy_bytes(std::array<std::uint8_t, N>& out, std::string_view bytes) {
    // Copies exactly N bytes, so callers must pass slices at least N long; every call here takes
    // them from a string whose length decode_exact has already fixed.
    std::memcpy(out.data(), bytes.data(), N);
}

std::expected<std::string, std::string> decode_exact(std::string_view b64, std::size_t size, std::string_view what) {
    auto bytes = decode_base64(b64, size);
    // A decoded result of any other length is refused, so a line that decodes to a shorter or
    // longer value never reaches copy_bytes.
    if (!bytes || bytes->size() != size) return std::unexpected(std::string(what) + " is not valid");
    return bytes;
}

}  // namespace

std::expected<MinisignPublicKey, std::string> parse_minisign_public_key(std::string_view file_text) {
    const auto lines = split_file(file_text, 2, "the public key");
    if (!lines) return failure_of(lines);
    if (!(*lines)[0].starts_with(untrusted_prefix)) {
        return std::unexpected(std::string("the public key must start with \"untrusted comment: \""));
    }
    const auto bytes = decode_exact((*lines)[1], 2 + 8 + 32, "the public key");
    if (!bytes) return failure_of(bytes);
    // The 42 bytes are 2 of algorithm, then the 8-byte key id at offset 2, then the 32-byte key at
    // offset 10.
    if (bytes->compare(0, 2, "Ed") != 0) return std::unexpected(std::string("unsupported public key algorithm"));
    MinisignPublicKey key;
    copy_bytes(key.key_id, std::string_view(*bytes).substr(2, 8));
    copy_bytes(key.key, std::string_view(*bytes).substr(10, 32));
    return key;
}

std::expected<MinisignSignature, std::string> parse_minisign_signature(std::string_view file_text) {
    const auto lines = split_file(file_text, 4, "the signature");
    if (!lines) return failure_of(lines);
    const auto& l = *lines;
    if (!l[0].starts_with(untrusted_prefix)) {
        return std::unexpected(std::string("the signature must start with \"untrusted comment: \""));
    }
    if (!l[2].starts_with(trusted_prefix)) {
        return std::unexpected(std::string("the signature's third line must start with \"trusted comment: \""));
    }
    const auto sig = decode_exact(l[1], 2 + 8 + 64, "the signature");
    if (!sig) return failure_of(sig);
    const auto global = decode_exact(l[3], 64, "the signature's global signature");
    if (!global) return failure_of(global);

    MinisignSignature s;
    // The 74 bytes are 2 of algorithm, then the key id at offset 2, then the 64-byte signature at
    // offset 10; only the two known algorithm tags are accepted.
    if (sig->compare(0, 2, "ED") == 0) {
        s.prehashed = true;
    } else if (sig->compare(0, 2, "Ed") == 0) {
        s.prehashed = false;
    } else {
        return std::unexpected(std::string("unsupported signature algorithm"));
    }
    copy_bytes(s.key_id, std::string_view(*sig).substr(2, 8));
    copy_bytes(s.signature, std::string_view(*sig).substr(10, 64));
    // The prefix is cut off here, and check_global later verifies the text without it.
    s.trusted_comment = std::string(l[2].substr(trusted_prefix.size()));
    copy_bytes(s.global_signature, *global);
    return s;
}

std::string key_id_text(const MinisignKeyId& id) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    // Walks from the last byte to the first, reading the id as a little-endian number. Leading
    // zero bytes are skipped, and the first byte kept drops a zero high nibble. Example: bytes
    // 0x34, 0x12 and then zeros give "1234"; 0x05 and then zeros give "5"; all zeros give "0".
    for (auto it = id.rbegin(); it != id.rend(); ++it) {
        if (out.empty() && *it == 0) continue;
        if (out.empty() && (*it >> 4) == 0) {
            out += hex[*it];
            continue;
        }
        out += hex[*it >> 4];
        out += hex[*it & 0x0f];
    }
    return out.empty() ? "0" : out;
}

}  // namespace norvik::plugins
