#include "platform/sim/registry_store.hpp"

#include "platform/platform.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace norvik::sim {

namespace {

using nlohmann::json;

char upper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// Orders names as Windows enumerates them: by their upper-case form.
bool less_ignoring_case(std::string_view a, std::string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) {
                                            return static_cast<unsigned char>(upper(x)) <
                                                   static_cast<unsigned char>(upper(y));
                                        });
}

std::string name_of(const json& item) {
    const auto it = item.find("name");
    if (it == item.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

// The array member `member` of a key, made an array when it is anything else.
json& array_member(json& key, const char* member) {
    json& items = key[member];
    if (!items.is_array()) items = json::array();
    return items;
}

json* find_named(json& key, const char* member, std::string_view name) {
    if (!key.is_object()) return nullptr;
    const auto it = key.find(member);
    if (it == key.end() || !it->is_array()) return nullptr;
    for (json& item : *it) {
        if (item.is_object() && equal_ignoring_case(name_of(item), name)) return &item;
    }
    return nullptr;
}

json new_key(std::string_view name) {
    return {{"name", name}, {"values", json::array()}, {"keys", json::array()}};
}

struct TypeName {
    std::uint32_t type;
    const char* name;
};

constexpr std::array<TypeName, 12> type_names{{
    {0, "REG_NONE"},
    {1, "REG_SZ"},
    {2, "REG_EXPAND_SZ"},
    {3, "REG_BINARY"},
    {4, "REG_DWORD"},
    {5, "REG_DWORD_BIG_ENDIAN"},
    {6, "REG_LINK"},
    {7, "REG_MULTI_SZ"},
    {8, "REG_RESOURCE_LIST"},
    {9, "REG_FULL_RESOURCE_DESCRIPTOR"},
    {10, "REG_RESOURCE_REQUIREMENTS_LIST"},
    {11, "REG_QWORD"},
}};

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One code point from UTF-8 at `pos`; U+FFFD (advancing one byte) when invalid.
char32_t next_code_point(std::string_view text, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, cp = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, cp = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, cp = lead & 0x07, min = 0x10000;
    } else {
        ++pos;
        return 0xFFFD;
    }
    if (pos + length > text.size()) {
        ++pos;
        return 0xFFFD;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(pos + i);
        if ((next & 0xC0) != 0x80) {
            ++pos;
            return 0xFFFD;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return 0xFFFD;
    }
    pos += length;
    return cp;
}

void push_unit(std::vector<std::uint8_t>& out, char16_t unit) {
    out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    out.push_back(static_cast<std::uint8_t>(unit >> 8));
}

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return upper(x) == upper(y); });
}

std::optional<std::string> hive_name(std::string_view text) {
    if (equal_ignoring_case(text, "HKEY_CURRENT_USER") || equal_ignoring_case(text, "HKCU")) {
        return "HKEY_CURRENT_USER";
    }
    if (equal_ignoring_case(text, "HKEY_LOCAL_MACHINE") || equal_ignoring_case(text, "HKLM")) {
        return "HKEY_LOCAL_MACHINE";
    }
    return std::nullopt;
}

std::vector<std::string> split_key_path(std::string_view path) {
    std::vector<std::string> pieces;
    while (!path.empty()) {
        const std::size_t cut = path.find('\\');
        const std::string_view piece = path.substr(0, cut);
        if (!piece.empty()) pieces.emplace_back(piece);
        if (cut == std::string_view::npos) break;
        path.remove_prefix(cut + 1);
    }
    return pieces;
}

nlohmann::json empty_registry() {
    return {{"HKEY_CURRENT_USER", new_key("HKEY_CURRENT_USER")},
            {"HKEY_LOCAL_MACHINE", new_key("HKEY_LOCAL_MACHINE")}};
}

nlohmann::json normalized_registry(nlohmann::json registry) {
    if (!registry.is_object()) registry = empty_registry();
    for (const char* hive : {"HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"}) {
        if (!registry[hive].is_object()) registry[hive] = new_key(hive);
    }
    return registry;
}

nlohmann::json* find_key(nlohmann::json& key, const std::vector<std::string>& path) {
    json* current = &key;
    for (const std::string& piece : path) {
        current = find_named(*current, "keys", piece);
        if (current == nullptr) return nullptr;
    }
    return current;
}

nlohmann::json& create_key(nlohmann::json& key, const std::vector<std::string>& path) {
    json* current = &key;
    for (const std::string& piece : path) {
        if (json* found = find_named(*current, "keys", piece)) {
            current = found;
            continue;
        }
        json& keys = array_member(*current, "keys");
        auto at = std::find_if(keys.begin(), keys.end(), [&](const json& other) {
            return less_ignoring_case(piece, name_of(other));
        });
        const auto index = static_cast<std::size_t>(at - keys.begin());
        keys.insert(at, new_key(piece));
        current = &keys[index];
    }
    return *current;
}

nlohmann::json* find_value(nlohmann::json& key, std::string_view name) {
    return find_named(key, "values", name);
}

void set_value(nlohmann::json& key, std::string_view name, std::uint32_t type,
               const std::vector<std::uint8_t>& data) {
    json* value = find_value(key, name);
    if (value == nullptr) {
        // A new value keeps the name it was created with; an existing one keeps its first name.
        array_member(key, "values").push_back({{"name", name}});
        value = &key["values"].back();
    }
    const std::string name_text = type_name(type);
    (*value)["type"] = type_from_name(name_text) ? json(name_text) : json(type);
    (*value)["data"] = to_hex(data);
}

bool delete_value(nlohmann::json& key, std::string_view name) {
    if (!key.is_object() || !key.contains("values") || !key["values"].is_array()) return false;
    json& values = key["values"];
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (it->is_object() && equal_ignoring_case(name_of(*it), name)) {
            values.erase(it);
            return true;
        }
    }
    return false;
}

std::uint32_t value_type(const nlohmann::json& value) {
    const auto it = value.find("type");
    if (it == value.end()) return platform::reg_type::none;
    if (it->is_number_unsigned()) {
        const auto number = it->get<std::uint64_t>();
        return number <= 0xFFFFFFFFu ? static_cast<std::uint32_t>(number) : platform::reg_type::none;
    }
    if (it->is_string()) return type_from_name(it->get<std::string>()).value_or(platform::reg_type::none);
    return platform::reg_type::none;
}

std::vector<std::uint8_t> value_data(const nlohmann::json& value) {
    const auto it = value.find("data");
    if (it == value.end() || !it->is_string()) return {};
    return from_hex(it->get<std::string>()).value_or(std::vector<std::uint8_t>{});
}

std::string type_name(std::uint32_t type) {
    for (const TypeName& entry : type_names) {
        if (entry.type == type) return entry.name;
    }
    return std::to_string(type);
}

std::optional<std::uint32_t> type_from_name(std::string_view name) {
    for (const TypeName& entry : type_names) {
        if (name == entry.name) return entry.type;
    }
    return std::nullopt;
}

std::string to_hex(const std::vector<std::uint8_t>& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0F];
    }
    return hex;
}

std::optional<std::vector<std::uint8_t>> from_hex(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = hex_digit(hex[i]);
        const int low = hex_digit(hex[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return bytes;
}

std::vector<std::uint8_t> utf16le_with_nul(std::string_view utf8) {
    std::vector<std::uint8_t> out;
    out.reserve(utf8.size() * 2 + 2);
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const char32_t cp = next_code_point(utf8, pos);
        if (cp >= 0x10000) {
            const char32_t v = cp - 0x10000;
            push_unit(out, static_cast<char16_t>(0xD800 + (v >> 10)));
            push_unit(out, static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            push_unit(out, static_cast<char16_t>(cp));
        }
    }
    push_unit(out, 0);
    return out;
}

std::string utf8_from_utf16le(std::span<const std::uint8_t> bytes) {
    std::string out;
    const std::size_t units = bytes.size() / 2;
    const auto unit = [&](std::size_t i) {
        return static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    };
    for (std::size_t i = 0; i < units; ++i) {
        const char16_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 &&
            unit(i + 1) <= 0xDFFF) {
            append_utf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            append_utf8(out, 0xFFFD);
        } else {
            append_utf8(out, u);
        }
    }
    return out;
}

}  // namespace norvik::sim
