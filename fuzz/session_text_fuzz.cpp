// Fuzzes the settings store's reader. Whatever it accepts must write back to
// a text that reads as the same members, and the writer's text must again be
// accepted.
#include "common/session_text.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto map = norvik::parse_session_text(text);
    if (!map) return 0;
    for (const auto& [key, value] : *map) (void)norvik::session_string_of(value);
    // A cut can end inside a UTF-8 sequence, which the writer replaces with
    // U+FFFD: the key is kept as it reads back.
    const auto key = norvik::session_string_of(norvik::session_string_value(text.substr(0, 8)));
    if (!key) std::abort();
    map->insert_or_assign(*key, norvik::session_string_value(text.substr(0, 16)));
    const auto again = norvik::parse_session_text(norvik::session_text(*map));
    if (again != map) std::abort();
    return 0;
}
