// `winsim reg set|get|delete|keys`: the test's hand on registry.json. It
// writes under HKEY_LOCAL_MACHINE whether or not the user is an administrator.
#include "manager.hpp"

#include "base/hex.hpp"
#include "base/utf.hpp"

#include "platform/platform.hpp"
#include "platform/sim/registry_store.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace norvik::winsim {

namespace {

using nlohmann::json;
namespace reg_type = platform::reg_type;

// A parsed key: hive is the name sim::hive_name gives for the first piece, and path holds the
// subkey names below it, empty when the key is the hive itself.
struct KeyName {
    std::string hive;
    std::vector<std::string> path;
};

// "HKCU\Software\X" or "HKEY_LOCAL_MACHINE\SOFTWARE\...".
std::optional<KeyName> parse_key(const std::string& text) {
    std::vector<std::string> pieces = sim::split_key_path(text);
    if (pieces.empty()) return std::nullopt;
    const std::optional<std::string> hive = sim::hive_name(pieces.front());
    if (!hive) return std::nullopt;
    // The first piece must name a hive; the remaining pieces, in order, become the path.
    pieces.erase(pieces.begin());
    return KeyName{*hive, std::move(pieces)};
}

// Decimal, or hexadecimal after "0x"; at most `max`.
std::optional<std::uint64_t> parse_number(std::string_view text, std::uint64_t max) {
    // No sign or whitespace is accepted; "0x" with nothing after it gives nullopt, and letters
    // count as digits only in base 16.
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return std::nullopt;
        // Refuses a digit before value * base + digit could pass max, by testing against (max -
        // digit) / base rounded down. With max 0xFFFFFFFF, "4294967296" reaches value 429496729
        // with digit 6, and the bound is 429496728, so it fails; "4294967295" ends with digit 5,
        // bound 429496729, and passes.
        if (value > (max - static_cast<std::uint64_t>(digit)) / static_cast<std::uint64_t>(base)) {
            return std::nullopt;
        }
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    }
    return value;
}

// Emits `size` bytes, least significant first: 0x12345678 with size 4 gives 78 56 34 12.
std::vector<std::uint8_t> little_endian(std::uint64_t value, std::size_t size) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return bytes;
}

// Turns the command-line values into stored bytes for the types it knows; nullopt, which set
// reports as usage, for a wrong count of values, an unparsable number or any other type.
std::optional<std::vector<std::uint8_t>> encode(std::uint32_t type, const Args& values) {
    switch (type) {
        case reg_type::sz:
        case reg_type::expand_sz:
            if (values.size() != 1) return std::nullopt;
            return utf8_to_utf16le(values[0], true);
        // Each string is encoded with utf8_to_utf16le's flag set and appended in order; the two
        // zero bytes after the last one close the list.
        case reg_type::multi_sz: {
            std::vector<std::uint8_t> bytes;
            for (const std::string& value : values) {
                const std::vector<std::uint8_t> one = utf8_to_utf16le(value, true);
                bytes.insert(bytes.end(), one.begin(), one.end());
            }
            bytes.push_back(0);
            bytes.push_back(0);
            return bytes;
        }
        case reg_type::dword:
        case reg_type::dword_big_endian: {
            if (values.size() != 1) return std::nullopt;
            const auto number = parse_number(values[0], 0xFFFFFFFFu);
            if (!number) return std::nullopt;
            std::vector<std::uint8_t> bytes = little_endian(*number, 4);
            // The big-endian form is the little-endian bytes reversed: 0x12345678 is stored as 12
            // 34 56 78.
            if (type == reg_type::dword_big_endian) std::reverse(bytes.begin(), bytes.end());
            return bytes;
        }
        case reg_type::qword: {
            if (values.size() != 1) return std::nullopt;
            // The full 64-bit range is allowed, and the bytes are always little-endian.
            const auto number = parse_number(values[0], ~std::uint64_t{0});
            if (!number) return std::nullopt;
            return little_endian(*number, 8);
        }
        case reg_type::binary:
            if (values.size() != 1) return std::nullopt;
            return hex_bytes(values[0]);
        default:
            return std::nullopt;  // other types only with --hex
    }
}

// A name known to sim::type_from_name wins; otherwise any number up to 32 bits is taken, so a type
// code without a name can still be given.
std::optional<std::uint32_t> parse_type(const std::string& text) {
    if (auto type = sim::type_from_name(text)) return type;
    auto number = parse_number(text, 0xFFFFFFFFu);
    if (!number) return std::nullopt;
    return static_cast<std::uint32_t>(*number);
}

std::string strip_trailing_nuls(std::string text) {
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

// Folds the bytes into a number, most significant first: little-endian reads from the last byte
// back, so 78 56 34 12 gives 0x12345678, while big-endian reads in stored order.
std::uint64_t number_of(const std::vector<std::uint8_t>& data, bool big_endian) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const std::size_t at = big_endian ? i : data.size() - 1 - i;
        value = (value << 8) | data[at];
    }
    return value;
}

// The value as `reg get` shows it: texts decoded (a REG_MULTI_SZ with "\0"
// between its strings), numbers in decimal, anything else as hex.
std::string decoded(std::uint32_t type, const std::vector<std::uint8_t>& data) {
    switch (type) {
        case reg_type::sz:
        case reg_type::expand_sz:
            return strip_trailing_nuls(utf16le_to_utf8(data));
        // Trailing NULs are cut first, then each inner NUL is written as a backslash and a zero,
        // so the strings "a" and "b" show as a\0b.
        case reg_type::multi_sz: {
            std::string out;
            for (const char c : strip_trailing_nuls(utf16le_to_utf8(data))) {
                out += c == '\0' ? std::string("\\0") : std::string(1, c);
            }
            return out;
        }
        case reg_type::dword:
        case reg_type::dword_big_endian:
            // Data of the wrong size is shown as a note instead of a number; the hex line printed
            // by get still shows the bytes.
            if (data.size() != 4) return "(not 4 bytes)";
            return std::to_string(number_of(data, type == reg_type::dword_big_endian));
        case reg_type::qword:
            if (data.size() != 8) return "(not 8 bytes)";
            return std::to_string(number_of(data, false));
        default:
            return hex_text(data);
    }
}

// Arguments are KEY NAME TYPE VALUE...; the type must parse even with --hex, and it is stored as
// given while the bytes come from the values.
int set(const sim::Machine& machine, const Args& args) {
    if (args.size() < 4) return usage();
    const auto key = parse_key(args[0]);
    const auto type = parse_type(args[2]);
    if (!key || !type) return usage();
    const Args values(args.begin() + 3, args.end());
    std::optional<std::vector<std::uint8_t>> data;
    // values has at least one element because args.size() is at least 4; "--hex HEX" stores raw
    // bytes under any type, including types encode does not know.
    if (values[0] == "--hex") {
        if (values.size() != 2) return usage();
        data = hex_bytes(values[1]);
    } else {
        data = encode(*type, values);
    }
    if (!data) return usage();
    // Inside one update the registry is normalized, every missing key on the path is created, and
    // the value NAME is written there.
    const auto stored = machine.update("registry.json", [&](json& registry) {
        registry = sim::normalized_registry(std::move(registry));
        json& node = sim::create_key(registry[key->hive], key->path);
        sim::set_value(node, args[1], *type, *data);
    });
    if (!stored) return state_write_failed("winsim", "registry.json", stored.error());
    return 0;
}

int get(const sim::Machine& machine, const Args& args) {
    if (args.size() != 2) return usage();
    const auto key = parse_key(args[0]);
    if (!key) return usage();
    // get only loads and never writes; registry is a local copy, so indexing a missing hive here
    // changes nothing on disk.
    json registry = sim::normalized_registry(machine.load("registry.json"));
    json* node = sim::find_key(registry[key->hive], key->path);
    if (node == nullptr) return fail("no key " + args[0]);
    const json* value = sim::find_value(*node, args[1]);
    if (value == nullptr) return fail("no value " + args[1] + " in " + args[0]);
    const std::uint32_t type = sim::value_type(*value);
    const std::vector<std::uint8_t> data = sim::value_data(*value);
    // Two lines: the type name with the decoded value, then the raw bytes as hex.
    const std::string text = sim::type_name(type) + " " + decoded(type, data) + "\n" + hex_text(data) + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

// Removes a value, or a key with everything below it.
int remove(const sim::Machine& machine, const Args& args) {
    if (args.empty() || args.size() > 2) return usage();
    const auto key = parse_key(args[0]);
    // With one argument the whole key is deleted, so a bare hive, whose path is empty, is refused.
    if (!key || (args.size() == 1 && key->path.empty())) return usage();
    const auto removed = machine.update("registry.json", [&](json& registry) {
        registry = sim::normalized_registry(std::move(registry));
        json& hive = registry[key->hive];
        // With a value name only that value is deleted; the result is false when the key or the
        // value is missing.
        if (args.size() == 2) {
            json* node = sim::find_key(hive, key->path);
            return node != nullptr && sim::delete_value(*node, args[1]);
        }
        // A key is taken out of its parent's keys array: the parent is found by the path without
        // its last name, then the leaf within that parent.
        std::vector<std::string> parent_path = key->path;
        const std::string leaf = parent_path.back();
        parent_path.pop_back();
        json* parent = sim::find_key(hive, parent_path);
        json* target = parent == nullptr ? nullptr : sim::find_key(*parent, {leaf});
        if (target == nullptr) return false;
        json& keys = (*parent)["keys"];
        for (auto it = keys.begin(); it != keys.end(); ++it) {
            // The element is matched by address, as find_key returned a pointer into the parent's
            // keys.
            if (&*it == target) {
                keys.erase(it);
                break;
            }
        }
        return true;
    });
    if (!removed) return state_write_failed("winsim", "registry.json", removed.error());
    // A false result from the lambda means nothing matched the key or value.
    if (!*removed) return fail("nothing to delete at " + args[0] + (args.size() == 2 ? " " + args[1] : ""));
    return 0;
}

int keys(const sim::Machine& machine, const Args& args) {
    if (args.size() != 1) return usage();
    const auto key = parse_key(args[0]);
    if (!key) return usage();
    json registry = sim::normalized_registry(machine.load("registry.json"));
    json* node = sim::find_key(registry[key->hive], key->path);
    if (node == nullptr) return fail("no key " + args[0]);
    // Only direct subkeys are printed, one name per line in stored order; entries without a string
    // name are skipped.
    if (node->contains("keys") && (*node)["keys"].is_array()) {
        for (const json& sub : (*node)["keys"]) {
            if (sub.is_object() && sub.contains("name") && sub["name"].is_string()) {
                std::printf("%s\n", sub["name"].get<std::string>().c_str());
            }
        }
    }
    return 0;
}

}  // namespace

int reg_command(const sim::Machine& machine, const Args& args) {
    if (args.empty()) return usage();
    const Args rest(args.begin() + 1, args.end());
    if (args[0] == "set") return set(machine, rest);
    if (args[0] == "get") return get(machine, rest);
    // delete cannot name a function in C++, so the handler for "delete" is remove.
    if (args[0] == "delete") return remove(machine, rest);
    if (args[0] == "keys") return keys(machine, rest);
    return usage();
}

}  // namespace norvik::winsim
