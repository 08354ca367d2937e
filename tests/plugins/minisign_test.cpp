/*
 * Checks the minisign parser and verifier against files made by the real minisign tool. Genuine
 * signatures, in prehashed and legacy form, must verify; a single changed bit or field must be
 * refused with an error naming the check that failed; malformed signature and key files must not
 * parse. Helpers split a file into lines, rewrite the Base64-decoded bytes of one line, and chain
 * key parsing, signature parsing and verification into one call.
 */
#include "minisign_keys.hpp"
#include "plugin_test_support.hpp"
#include "shell/plugins/base64.hpp"
#include "shell/plugins/minisign_verify.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace norvik::plugins {
namespace {

using test::MinisignKeys;
using test::SignOptions;
using test::TempDir;

// getline drops each newline and a trailing newline adds no empty entry, so "a\nb\n" gives {"a",
// "b"}; a "\r" before a newline stays in its line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Ends every line with "\n", so join_lines(lines_of(f)) gives back any file f that ended with a
// newline.
std::string join_lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

// The signature file with the decoded bytes of line `index` changed by `edit`.
std::string edit_decoded_line(const std::string& sig_file, std::size_t index,
                              const std::function<void(std::string&)>& edit) {
    auto lines = lines_of(sig_file);
    auto bytes = decode_base64(lines.at(index), 1024);
    EXPECT_TRUE(bytes);
    edit(*bytes);
    lines[index] = encode_base64(*bytes);
    return join_lines(lines);
}

// Parse errors get a "key: " or "signature: " prefix so a failure shows which stage refused; only
// when both parse does verify_minisign decide.
std::expected<void, std::string> verify(const std::string& pub_file, const std::string& sig_file,
                                        const std::string& data) {
    const auto key = parse_minisign_public_key(pub_file);
    if (!key) return std::unexpected("key: " + key.error());
    const auto sig = parse_minisign_signature(sig_file);
    if (!sig) return std::unexpected("signature: " + sig.error());
    return verify_minisign(*key, *sig, data);
}

class Minisign : public ::testing::Test {
protected:
    TempDir dir;
    MinisignKeys keys{dir.path() / "keys"};
    // The payload runs well past its short header and holds an embedded NUL, so the bytes signed
    // include everything after a NUL.
    const std::string data = std::string("#!/bin/sh\necho installer\n") + std::string(3000, 'x') + '\0' + "tail";
};

TEST_F(Minisign, AcceptsWhatMinisignSigns) {
    for (const bool legacy : {false, true}) {
        // The empty payload checks that zero-length data also signs and verifies.
        for (const std::string& payload : {data, std::string()}) {
            const auto sig = keys.sign(payload, {.legacy = legacy, .trusted_comment = "release 0.4.0"});
            const auto parsed = parse_minisign_signature(sig);
            ASSERT_TRUE(parsed) << parsed.error();
            // A signature counts as prehashed exactly when sign was called without legacy, that
            // is, without "-l".
            EXPECT_EQ(parsed->prehashed, !legacy);
            EXPECT_EQ(parsed->trusted_comment, "release 0.4.0");
            const auto ok = verify(keys.public_key_file(), sig, payload);
            EXPECT_TRUE(ok) << (legacy ? "legacy: " : "prehashed: ") << ok.error();
        }
    }
    // Windows line endings are read as minisign reads them.
    auto crlf = keys.sign(data);
    // Each "\r" goes before a "\n", and stepping two past it skips the newline just moved. For
    // example, "a\nb\n" finds "\n" at 1 and becomes "a\r\nb\n", then the search resumes at 3 and
    // finds "\n" at 4.
    for (std::size_t at = 0; (at = crlf.find('\n', at)) != std::string::npos; at += 2) crlf.insert(at, "\r");
    EXPECT_TRUE(verify(keys.public_key_file(), crlf, data));
    // The setting is the Base64 of the whole two-line file, so decoding it gives the file back
    // byte for byte.
    EXPECT_EQ(decode_base64(keys.public_key_setting(), 1024).value_or(""), keys.public_key_file());
    const auto key = parse_minisign_public_key(keys.public_key_file());
    ASSERT_TRUE(key);
    // The key file's first line must carry the key id in the text form key_id_text produces.
    EXPECT_NE(keys.public_key_file().find("minisign public key " + key_id_text(key->key_id)), std::string::npos);
}

TEST_F(Minisign, RefusesEveryChange) {
    TempDir other_dir;
    // A second pair in its own folder gives a genuine signature with a different key id.
    const MinisignKeys other(other_dir.path());
    for (const bool legacy : {false, true}) {
        const auto good = keys.sign(data, {.legacy = legacy});
        ASSERT_TRUE(verify(keys.public_key_file(), good, data));
        auto lines = lines_of(good);

        struct Case {
            const char* name;
            std::string sig;
            std::string data;
            std::string error_part;
        };
        // Flipping the low bit of byte 100 changes the data but not its length.
        std::string flipped_data = data;
        flipped_data[100] ^= 0x01;
        auto changed_comment = lines;
        changed_comment[2] = "trusted comment: timestamp:1700000001\tfile:norvik-setup";
        // Each error must contain error_part, which pins which check refuses: the data signature,
        // the global signature over the trusted comment, or the key id comparison. "algorithm
        // switched" sets byte 1 to 'D' for legacy and 'd' otherwise, turning "Ed" into "ED" or
        // back.
        const std::vector<Case> cases = {
            {"one data bit", good, flipped_data, "does not match the package"},
            {"data with a byte more", good, data + "!", "does not match the package"},
            {"data a byte short", good, data.substr(0, data.size() - 1), "does not match the package"},
            {"signature bit", edit_decoded_line(good, 1, [](std::string& b) { b[40] ^= 0x04; }), data,
             "does not match the package"},
            {"algorithm switched", edit_decoded_line(good, 1, [&](std::string& b) { b[1] = legacy ? 'D' : 'd'; }),
             data, "does not match the package"},
            {"trusted comment", join_lines(changed_comment), data, "trusted comment does not verify"},
            {"global signature bit", edit_decoded_line(good, 3, [](std::string& b) { b[7] ^= 0x80; }), data,
             "trusted comment does not verify"},
            {"key id in the signature", edit_decoded_line(good, 1, [](std::string& b) { b[2] ^= 0x01; }), data,
             "key id"},
            {"signed by another key", other.sign(data, {.legacy = legacy}), data, "key id"},
        };
        for (const auto& c : cases) {
            const auto result = verify(keys.public_key_file(), c.sig, c.data);
            // ASSERT stops at the first accepted change, because result.error() may only be read
            // on a failure.
            ASSERT_FALSE(result) << c.name << (legacy ? " (legacy)" : "");
            EXPECT_NE(result.error().find(c.error_part), std::string::npos) << c.name << ": " << result.error();
        }
    }
}

TEST_F(Minisign, RefusesMalformedFiles) {
    const auto good = keys.sign(data);
    const auto lines = lines_of(good);
    // Copies the lines before replacing one, so each case differs from the good file in that line
    // alone.
    auto with_line = [&](std::size_t i, const std::string& text) {
        auto l = lines;
        l[i] = text;
        return join_lines(l);
    };
    // Each case breaks one property of a good file: line count, a comment prefix, strict Base64, a
    // decoded length, the algorithm bytes, or a NUL in the trusted comment. That NUL case passes a
    // length of 20 so the string keeps the NUL and its tail.
    const std::vector<std::pair<const char*, std::string>> signatures = {
        {"empty", ""},
        {"three lines", join_lines({lines[0], lines[1], lines[2]})},
        {"five lines", good + "extra\n"},
        {"no untrusted prefix", with_line(0, "comment: x")},
        {"no trusted prefix", with_line(2, "trusted: timestamp:1")},
        {"signature not Base64", with_line(1, lines[1].substr(0, 20) + "!" + lines[1].substr(21))},
        {"signature without padding", with_line(1, lines[1].substr(0, lines[1].size() - 1))},
        {"signature with a space", with_line(1, " " + lines[1])},
        {"signature too short", with_line(1, encode_base64(std::string(73, 'E')))},
        {"unknown algorithm", edit_decoded_line(good, 1, [](std::string& b) { b[0] = 'X'; })},
        {"global signature too long", with_line(3, encode_base64(std::string(65, 'g')))},
        {"NUL byte", with_line(2, std::string("trusted comment: a\0b", 20))},
    };
    for (const auto& [name, text] : signatures) {
        EXPECT_FALSE(parse_minisign_signature(text)) << name;
    }

    const auto pub = lines_of(keys.public_key_file());
    // "not an Ed key" replaces the first two decoded bytes with "ED" and keeps the length, so only
    // the algorithm field is wrong.
    const std::vector<std::pair<const char*, std::string>> keys_text = {
        {"one line", pub[1] + "\n"},
        {"no untrusted prefix", join_lines({"minisign public key", pub[1]})},
        {"key line cut", join_lines({pub[0], pub[1].substr(0, 52)})},
        {"not an Ed key", join_lines({pub[0], encode_base64("ED" + decode_base64(pub[1], 64)->substr(2))})},
    };
    for (const auto& [name, text] : keys_text) {
        EXPECT_FALSE(parse_minisign_public_key(text)) << name;
    }
    // The untouched file still parses, so the refusals above come from the edits alone.
    EXPECT_TRUE(parse_minisign_public_key(keys.public_key_file()));
}

}  // namespace
}  // namespace norvik::plugins
