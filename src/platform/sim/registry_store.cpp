/*
 * Reads and edits the simulated registry held as one nlohmann::json tree, where each key is an
 * object with a name, a values array and a keys array. Callers normalize a loaded document so both
 * hive members exist, then walk it with find_key or create_key using pieces from split_key_path,
 * and read or write values on the key found. Lookups by name go through find_named, which compares
 * names case-insensitively in ASCII and skips entries that are not objects, while create_key
 * inserts new subkeys at their case-insensitive sorted place. Value types are stored as names from
 * type_names when known and as numbers otherwise, and data as hex text.
 */
#include "platform/sim/registry_store.hpp"

#include "base/ascii_case.hpp"
#include "base/hex.hpp"
#include "platform/platform.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace norvik::sim {

namespace {

using nlohmann::json;

// An item with no name member, or one whose name is not a string, gives an empty string rather
// than failing.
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

// Returns the first object in key[member] whose name matches case-insensitively, so a later entry
// differing only in case is never reached; a key that is not an object or lacks the array gives
// nullptr and leaves the tree unchanged.
json* find_named(json& key, const char* member, std::string_view name) {
    if (!key.is_object()) return nullptr;
    const auto it = key.find(member);
    if (it == key.end() || !it->is_array()) return nullptr;
    for (json& item : *it) {
        if (item.is_object() && equals_ignoring_ascii_case(name_of(item), name)) return &item;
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

// Scanned linearly in both directions by type_name and type_from_name; codes above 11 have no
// entry.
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

}  // namespace

// Accepts the long or short spelling in any ASCII case, e.g. "hklm" gives "HKEY_LOCAL_MACHINE";
// anything else gives nullopt.
std::optional<std::string> hive_name(std::string_view text) {
    if (equals_ignoring_ascii_case(text, "HKEY_CURRENT_USER") || equals_ignoring_ascii_case(text, "HKCU")) {
        return "HKEY_CURRENT_USER";
    }
    if (equals_ignoring_ascii_case(text, "HKEY_LOCAL_MACHINE") || equals_ignoring_ascii_case(text, "HKLM")) {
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

// Works on its own copy and returns it; a hive that is already an object is kept as is, even when
// its name, values or keys members are missing.
nlohmann::json normalized_registry(nlohmann::json registry) {
    if (!registry.is_object()) registry = empty_registry();
    for (const char* hive : {"HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"}) {
        if (!registry[hive].is_object()) registry[hive] = new_key(hive);
    }
    return registry;
}

// An empty path returns `key` itself; each piece descends one level through the current key's keys
// array.
nlohmann::json* find_key(nlohmann::json& key, const std::vector<std::string>& path) {
    json* current = &key;
    for (const std::string& piece : path) {
        current = find_named(*current, "keys", piece);
        if (current == nullptr) return nullptr;
    }
    return current;
}

// Unlike find_key this changes the tree: a missing or non-array keys member becomes an empty array
// before the insert.
nlohmann::json& create_key(nlohmann::json& key, const std::vector<std::string>& path) {
    json* current = &key;
    for (const std::string& piece : path) {
        if (json* found = find_named(*current, "keys", piece)) {
            current = found;
            continue;
        }
        json& keys = array_member(*current, "keys");
        // The first subkey whose name sorts after the piece is the insertion point, keeping the
        // array in case-insensitive order; with none, `at` is end and the key is appended. E.g.
        // inserting "b" into [a, C] lands at index 1.
        auto at = std::find_if(keys.begin(), keys.end(), [&](const json& other) {
            return less_ignoring_ascii_case(piece, name_of(other));
        });
        // The index is taken before the insert because insert can reallocate the array and
        // invalidate `at`; keys[index] then names the new element.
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
        // push_back may reallocate, so the pointer is taken afterwards from the last element.
        value = &key["values"].back();
    }
    // A known code such as 4 is stored as "REG_DWORD"; an unknown one such as 42 makes type_name
    // return "42", which type_from_name rejects, so the number 42 is stored instead.
    const std::string name_text = type_name(type);
    (*value)["type"] = type_from_name(name_text) ? json(name_text) : json(type);
    (*value)["data"] = hex_text(data);
}

// Removes only the first case-insensitive match and returns at once, since erase invalidates the
// iterator.
bool delete_value(nlohmann::json& key, std::string_view name) {
    if (!key.is_object() || !key.contains("values") || !key["values"].is_array()) return false;
    json& values = key["values"];
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (it->is_object() && equals_ignoring_ascii_case(name_of(*it), name)) {
            values.erase(it);
            return true;
        }
    }
    return false;
}

// Unsigned numbers above 32 bits, negative numbers, unknown names and any other kind of type
// member all read as reg_type::none.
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

// Missing data, non-string data or hex text that hex_bytes rejects all give empty bytes, so such a
// value reads as zero-length.
std::vector<std::uint8_t> value_data(const nlohmann::json& value) {
    const auto it = value.find("data");
    if (it == value.end() || !it->is_string()) return {};
    return hex_bytes(it->get<std::string>()).value_or(std::vector<std::uint8_t>{});
}

// Unknown codes fall back to their decimal text.
std::string type_name(std::uint32_t type) {
    for (const TypeName& entry : type_names) {
        if (entry.type == type) return entry.name;
    }
    return std::to_string(type);
}

// Exact, case-sensitive match against the table names.
std::optional<std::uint32_t> type_from_name(std::string_view name) {
    for (const TypeName& entry : type_names) {
        if (name == entry.name) return entry.type;
    }
    return std::nullopt;
}

}  // namespace norvik::sim
