/*
 * Parses cmd's switches and its command text. cmd_command_text reads the switches up to /c, and
 * strip_outer_quotes trims the surrounding quotes. expand_variables, and then expand_delayed with
 * /v:on, put in values through the caller's lookup. split_commands then turns the result into
 * steps in one pass of a Splitter. The functions share no state. cmd.cpp expands before it splits,
 * so quotes or operators inside a variable's value act as syntax.
 */
#include "cmd_line.hpp"

#include <cctype>
#include <utility>

namespace norvik::winsim {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_word_break(char c) { return is_blank(c) || c == ',' || c == ';' || c == '='; }

constexpr const char* syntax_error = "The syntax of the command is incorrect.";
constexpr const char* only_mklink = "cmd: only \"cmd /c mklink /J LINK TARGET\" is simulated";

// Only the text is lowered, so the prefix must be given in lower case.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

// ":on" or ":off" after /v: whether delayed expansion is on, and the
// characters read.
std::optional<std::pair<bool, std::size_t>> delayed_switch(std::string_view rest) {
    // A longer word still matches: "/v:onx" reads ":on", and the leftover "x" then fails the next
    // pass of cmd_command_text.
    if (starts_with_ignoring_case(rest, ":off")) return std::pair{false, std::size_t{4}};
    if (starts_with_ignoring_case(rest, ":on")) return std::pair{true, std::size_t{3}};
    return std::nullopt;
}

// Builds the steps one character at a time.
class Splitter {
public:
    std::expected<std::vector<CmdStep>, std::string> run(std::string_view text) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            // Inside quotes, carets, operators and word breaks are all kept as text. The closing
            // quote only ends quoting, so "a"b gives the word ab.
            if (quoted_) {
                if (c == '"') quoted_ = false;
                else word_ += c;
                continue;
            }
            if (c == '"') {
                quoted_ = true;
                // Marking the word as started makes an empty pair of quotes give an empty word
                // rather than none.
                started_ = true;
            } else if (c == '^') {
                // A caret at the very end of the text is dropped.
                if (i + 1 < text.size()) add(text[++i]);
            } else if (is_word_break(c)) {
                end_word();
            } else if (c == '&' || c == '|') {
                // Trace: "a && b" gives b after_success, "a || b" gives after_failure, and "a & b"
                // gives always. A single | is refused.
                const bool doubled = i + 1 < text.size() && text[i + 1] == c;
                if (c == '|' && !doubled) return std::unexpected(std::string("cmd: pipes are not simulated"));
                if (doubled) ++i;
                // An operator with no command before it, as in "&& x" or "a & & b", is a syntax
                // error.
                if (!end_step()) return std::unexpected(std::string(syntax_error));
                next_when_ = c == '|' ? CmdStep::When::after_failure
                             : doubled ? CmdStep::When::after_success
                                       : CmdStep::When::always;
            } else if (c == '<' || c == '>') {
                return std::unexpected(std::string("cmd: redirections are not simulated"));
            } else if (c == '(' && step_.words.empty() && !started_) {
                return std::unexpected(std::string("cmd: blocks are not simulated"));
            } else {
                add(c);
            }
        }
        // A line may end in `&`, not in `&&` or `||`.
        if (!end_step() && next_when_ != CmdStep::When::always)
            return std::unexpected(std::string(syntax_error));
        // An empty or all-blank line gives an empty list, not an error.
        return std::move(steps_);
    }

private:
    void add(char c) {
        word_ += c;
        started_ = true;
    }
    void end_word() {
        // Words that never started are not pushed, so "a,,b" gives two words.
        if (started_) step_.words.push_back(std::move(word_));
        word_.clear();
        started_ = false;
    }
    // False when the step holds no command.
    bool end_step() {
        end_word();
        if (step_.words.empty()) return false;
        step_.when = next_when_;
        steps_.push_back(std::move(step_));
        // The moved-from step is reset so the next step starts with no words.
        step_ = {};
        next_when_ = CmdStep::When::always;
        return true;
    }

    std::vector<CmdStep> steps_;
    CmdStep step_;
    CmdStep::When next_when_ = CmdStep::When::always;
    std::string word_;
    bool started_ = false;
    bool quoted_ = false;
};

}  // namespace

// Each pass skips blanks and needs a slash and a letter. Anything else, including a line with no
// /c, returns the only-mklink error. Trace: " /d /c x" sets d_switch and returns the text " x",
// keeping its leading blank.
std::expected<CmdText, std::string> cmd_command_text(std::string_view line) {
    CmdText result;
    std::size_t i = 0;
    while (true) {
        while (i < line.size() && is_blank(line[i])) ++i;
        if (i + 1 >= line.size() || line[i] != '/')
            return std::unexpected(std::string(only_mklink));
        // Only the letter right after the slash is read, so "/dx" then fails on the x.
        const char option = static_cast<char>(std::tolower(static_cast<unsigned char>(line[i + 1])));
        i += 2;
        if (option == 'c') {
            result.text = std::string(line.substr(i));
            return result;
        }
        if (option == 'v') {
            const auto delayed = delayed_switch(line.substr(i));
            if (!delayed) return std::unexpected(std::string(only_mklink));
            result.delayed = delayed->first;
            i += delayed->second;
        } else if (option == 's') {
            result.s_switch = true;
        } else if (option == 'd') {
            result.d_switch = true;
        } else if (option != 'q') {
            return std::unexpected(std::string(only_mklink));
        }
    }
}

// Trace: `  "a b" c` gives `  a b c`. Leading blanks stay and the first and last quotes go. With
// only one quote, that quote alone is removed.
std::string strip_outer_quotes(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos || text[first] != '"') return std::string(text);
    const std::size_t last = text.rfind('"');
    std::string stripped(text.substr(0, first));
    if (last > first) {
        stripped += text.substr(first + 1, last - first - 1);
        stripped += text.substr(last + 1);
    } else {
        stripped += text.substr(first + 1);
    }
    return stripped;
}

// Trace, with A undefined and B set to 1: "%A%%B%" gives "%A%1". The adjacent %% names nothing, so
// it is copied and never looked up.
std::string expand_variables(std::string_view text, const VariableLookup& lookup) {
    std::string expanded;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '%') {
            expanded += text[i++];
            continue;
        }
        const std::size_t close = text.find('%', i + 1);
        if (close != std::string_view::npos && close > i + 1) {
            if (const auto value = lookup(text.substr(i + 1, close - i - 1))) {
                expanded += *value;
                i = close + 1;
                continue;
            }
        }
        expanded += text[i++];
    }
    return expanded;
}

// Trace, with X undefined: "a!X!b" gives "ab". A "!!" pair passes an empty name to the lookup.
std::string expand_delayed(std::string_view text, const VariableLookup& lookup) {
    std::string expanded;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '!') {
            expanded += text[i++];
            continue;
        }
        const std::size_t close = text.find('!', i + 1);
        if (close == std::string_view::npos) {  // a lone `!` is dropped
            expanded += text.substr(i + 1);
            break;
        }
        if (const auto value = lookup(text.substr(i + 1, close - i - 1))) expanded += *value;
        i = close + 1;
    }
    return expanded;
}

std::expected<std::vector<CmdStep>, std::string> split_commands(std::string_view text) {
    return Splitter().run(text);
}

}  // namespace norvik::winsim
