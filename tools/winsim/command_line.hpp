#pragma once
// Windows command lines: how a caller joins arguments into one line and how a
// C program splits its line again (the CommandLineToArgvW rules).

#include <string>
#include <string_view>
#include <vector>

namespace norvik::winsim {

// One argument as CreateProcess callers quote it: bare when it holds no blank
// or quote and is not empty; else in quotes, with the backslashes before a
// quote (or before the closing quote) doubled and the quote escaped.
std::string quote_argument(std::string_view arg);
// The arguments quoted and joined with single spaces.
std::string join_arguments(const std::vector<std::string>& args);
// The arguments of a line (without the program's name): blanks separate
// them, a quote toggles quoting, 2n backslashes before a quote give n and
// the quote acts, 2n+1 give n and a literal quote, other backslashes are
// literal.
std::vector<std::string> split_arguments(std::string_view line);

}  // namespace norvik::winsim
