#include "setup/fivemcfg/white_space.hpp"

#include <array>

namespace norvik::fivemcfg {

namespace {

// The UTF-8 forms of the characters with the Unicode White_Space property
// outside ASCII (tab, LF, VT, FF, CR and the blank are tested directly).
constexpr std::array<std::string_view, 19> wide_spaces = {
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81",
    "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86",
    "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8",
    "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80",
};

bool is_ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

template <class Test>
std::size_t wide_space_length(Test&& matches) {
    for (std::string_view space : wide_spaces)
        if (matches(space)) return space.size();
    return 0;
}

// Length of the white-space character that starts the text, 0 when none.
std::size_t leading_space_length(std::string_view text) {
    if (text.empty()) return 0;
    if (is_ascii_space(text.front())) return 1;
    return wide_space_length([&](std::string_view space) { return text.starts_with(space); });
}

// Length of the white-space character that ends the text, 0 when none.
std::size_t trailing_space_length(std::string_view text) {
    if (text.empty()) return 0;
    if (is_ascii_space(text.back())) return 1;
    return wide_space_length([&](std::string_view space) { return text.ends_with(space); });
}

}  // namespace

std::string_view trim_start_space(std::string_view text) {
    while (const std::size_t n = leading_space_length(text)) text.remove_prefix(n);
    return text;
}

std::string_view trim_end_space(std::string_view text) {
    while (const std::size_t n = trailing_space_length(text)) text.remove_suffix(n);
    return text;
}

}  // namespace norvik::fivemcfg
