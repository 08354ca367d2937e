/*
 * Matches a URL against a scope pattern whose only wildcard is "*", keeping a single backtracking
 * point.
 */
#include "shell/plugins/url_scope.hpp"

#include <cstddef>

namespace norvik::plugins {

bool url_matches_scope(std::string_view url, std::string_view pattern) {
    // Greedy matching with one back-tracking point: the last "*" seen.
    std::size_t u = 0, p = 0;
    std::size_t star = std::string_view::npos, resume = 0;
    while (u < url.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = u;
        } else if (p < pattern.size() && pattern[p] == url[u]) {
            ++p;
            ++u;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            // Backtracking: the last "*" takes one more character and matching resumes after it.
            // With "*c" against "a.cx", the trailing "x" sends it back until the URL runs out, and
            // the match fails.
            u = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace norvik::plugins
