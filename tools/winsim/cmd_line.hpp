#pragma once
// How cmd reads the command line that follows its own name: switches up to
// /c, then the rest as one command line, read with cmd's rules for quotes,
// carets, %NAME% and the operators between commands.

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvik::winsim {

// One command of the line and when it runs: always (after `&` or first),
// after success (`&&`) or after failure (`||`) of the one before.
struct CmdStep {
    enum class When { always, after_success, after_failure };
    When when = When::always;
    std::vector<std::string> words;  // quotes removed, carets applied
};

// A variable's value; none when it is not defined.
using VariableLookup = std::function<std::optional<std::string>(std::string_view)>;

// The text after the /c switch (/d, /q, /s and /v:on|off before it are read
// and skipped; /s, /d and /v are reported). An error text when there is no
// /c.
struct CmdText {
    std::string text;
    bool s_switch = false;
    bool d_switch = false;                // /d: no AutoRun command first
    std::optional<bool> delayed;          // /v:on or /v:off; else the registry's DelayedExpansion
};
std::expected<CmdText, std::string> cmd_command_text(std::string_view line);

// When the text starts (after blanks) with a quote, the first and the last
// quote go, text after the last one stays. cmd keeps both quotes only for a
// line of exactly two quotes naming an executable file; that case is not
// one the simulation runs, so it always strips.
std::string strip_outer_quotes(std::string_view text);

// %NAME% becomes the value of a defined variable, inside quotes too; an
// undefined name is left as it is and reading goes on after its first `%`.
std::string expand_variables(std::string_view text, const VariableLookup& lookup);

// Delayed expansion (cmd /v:on): after %NAME%, !NAME! becomes the value of
// the variable, nothing when it is not defined; a lone `!` is dropped.
std::string expand_delayed(std::string_view text, const VariableLookup& lookup);

// The commands of an expanded line. Outside quotes: blanks, `,`, `;` and `=`
// separate words (as cmd's built-in commands read them), `^` takes the next
// character literally, `&`, `&&` and `||` separate commands; pipes,
// redirections and a block's `(` are refused (the simulation does not run
// them). Inside quotes every character is literal.
std::expected<std::vector<CmdStep>, std::string> split_commands(std::string_view text);

}  // namespace norvik::winsim
