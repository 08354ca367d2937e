/*
 * Folds only the ASCII letters a to z to upper case, and both the equality and the ordering
 * compare those upper-case forms byte by byte.
 */
#include "base/ascii_case.hpp"

#include <algorithm>

namespace norvik {

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return ascii_upper(x) == ascii_upper(y); });
}

bool less_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return std::ranges::lexicographical_compare(a, b, [](char x, char y) {
        // Compared as unsigned, so bytes past 0x7F order after all ASCII rather than before it.
        return static_cast<unsigned char>(ascii_upper(x)) < static_cast<unsigned char>(ascii_upper(y));
    });
}

}  // namespace norvik
