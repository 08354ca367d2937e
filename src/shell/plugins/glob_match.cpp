/*
 * Matches a whole text against a pattern in which '*' spans any run and every other character
 * matches itself. For example, "a*c" matches "abbc" by retrying the last star one text position
 * further each time.
 */
#include "shell/plugins/glob_match.hpp"

#include <cstddef>

namespace norvik::plugins {

bool glob_match(std::string_view pattern, std::string_view text) {
    // Greedy matching with one back-tracking point: the last "*" seen.
    std::size_t t = 0, p = 0;
    std::size_t star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            // On a mismatch, the last star takes one more text character and matching resumes
            // right after the star.
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Trailing stars match an empty rest, so "ab*" matches "ab".
    return p == pattern.size();
}

}  // namespace norvik::plugins
