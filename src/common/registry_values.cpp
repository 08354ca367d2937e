/*
 * Converts raw registry bytes to numbers and text according to the value's registry type, reads a
 * single value through the platform layer, and builds 4-byte DWORD values.
 */
#include "common/registry_values.hpp"

#include "common/text.hpp"

namespace norvik {

std::optional<std::uint32_t> reg_number(const platform::RegValue& value) {
    // Any size other than four bytes gives no number, whatever the type.
    if (value.data.size() != 4) return std::nullopt;
    const auto& b = value.data;
    if (value.type == platform::reg_type::dword) {
        // The bytes 01 00 00 00 read as 1 here, but as 16777216 in the big-endian case below.
        return std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) |
               (std::uint32_t(b[3]) << 24);
    }
    if (value.type == platform::reg_type::dword_big_endian) {
        return std::uint32_t(b[3]) | (std::uint32_t(b[2]) << 8) | (std::uint32_t(b[1]) << 16) |
               (std::uint32_t(b[0]) << 24);
    }
    return std::nullopt;
}

std::optional<std::string> reg_text(const platform::RegValue& value) {
    using namespace platform::reg_type;
    if (value.type != sz && value.type != expand_sz && value.type != multi_sz) return std::nullopt;
    std::string text = utf16le_to_utf8(value.data);
    while (!text.empty() && text.back() == '\0') text.pop_back();
    if (value.type == multi_sz) {
        for (char& c : text) {
            if (c == '\0') c = '\n';
        }
    }
    return text;
}

std::optional<platform::RegValue> reg_read(platform::Hive hive, std::string_view subkey,
                                           std::string_view name) {
    auto key = platform::reg_open(hive, subkey, platform::key_access::read);
    // A key that cannot be opened and a missing value both give no value.
    if (!key) return std::nullopt;
    auto value = platform::reg_query(*key, name);
    if (!value) return std::nullopt;
    return std::move(*value);
}

platform::RegValue reg_dword(std::uint32_t number) {
    platform::RegValue value{platform::reg_type::dword, {}};
    for (int shift = 0; shift < 32; shift += 8) {
        value.data.push_back(static_cast<std::uint8_t>((number >> shift) & 0xFF));
    }
    return value;
}

}  // namespace norvik
