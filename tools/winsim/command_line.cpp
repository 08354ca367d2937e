/*
 * Converts between argument lists and one Windows command line: join_arguments quotes each
 * argument with quote_argument, and split_arguments reads such a line back into arguments.
 */
#include "command_line.hpp"

namespace norvik::winsim {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// A newline or vertical tab also forces quotes. So does an empty argument, which would otherwise
// vanish from the line.
bool needs_quotes(std::string_view arg) {
    return arg.empty() || arg.find_first_of(" \t\n\v\"") != std::string_view::npos;
}

}  // namespace

std::string quote_argument(std::string_view arg) {
    if (!needs_quotes(arg)) return std::string(arg);
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote become twice as many plus one, which escapes the quote: a\"b
        // becomes "a\\\"b".
        if (c == '"') backslashes = backslashes * 2 + 1;
        quoted.append(backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    // Trailing backslashes are doubled so the closing quote stays a quote: `my dir\` becomes `"my
    // dir\\"`.
    quoted.append(backslashes * 2, '\\');
    quoted += '"';
    return quoted;
}

std::string join_arguments(const std::vector<std::string>& args) {
    std::string line;
    for (const std::string& arg : args) {
        if (!line.empty()) line += ' ';
        line += quote_argument(arg);
    }
    return line;
}

std::vector<std::string> split_arguments(std::string_view line) {
    std::vector<std::string> args;
    std::size_t i = 0;
    while (true) {
        while (i < line.size() && is_blank(line[i])) ++i;
        // Blanks at the end finish the list. A quoted empty argument "" still gives an empty
        // entry, because the argument is pushed even when empty.
        if (i == line.size()) return args;
        std::string arg;
        bool quoted = false;
        while (i < line.size() && (quoted || !is_blank(line[i]))) {
            std::size_t backslashes = 0;
            while (i < line.size() && line[i] == '\\') ++backslashes, ++i;
            if (i < line.size() && line[i] == '"') {
                arg.append(backslashes / 2, '\\');
                if (backslashes % 2 == 1) {
                    arg += '"';
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                arg.append(backslashes, '\\');
                // Backslashes that come before a blank or the end of the line are kept as they
                // are.
                if (i < line.size() && (quoted || !is_blank(line[i]))) arg += line[i++];
            }
        }
        args.push_back(std::move(arg));
    }
}

}  // namespace norvik::winsim
