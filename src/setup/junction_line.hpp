#pragma once
// The junction from the server cache to the RAM disk, made by
// `cmd /d /v:off /c mklink /J` on a command line of its own: cmd reads its
// line with rules of its own, so the line is built as cmd reads it, not
// quoted as an ordinary program's arguments are.

#include <expected>
#include <filesystem>
#include <string>

namespace norvik::setup {

// `/d /v:off /c mklink /J "LINK" "TARGET"` (/d: no AutoRun command of the
// registry runs first; /v:off: `!` is literal even when the registry turns
// delayed expansion on). Inside double quotes cmd takes & | < > ( ) ^ and
// blanks literally, but nothing can stand for a quote there and %NAME% is
// still replaced, for names of its own too: a path holding a double quote,
// a control character or a % is refused with an error text.
[[nodiscard]] std::expected<std::string, std::string> junction_command_line(const std::filesystem::path& link,
                                                              const std::filesystem::path& target);

// Whether cmd can take this path inside double quotes: nothing, or the same
// error text junction_command_line would give.
[[nodiscard]] std::expected<void, std::string> check_junction_path(const std::filesystem::path& path);

// Runs cmd with that line, hidden, and waits: nothing on success, else cmd's
// standard error (or the system's error text when cmd cannot start).
[[nodiscard]] std::expected<void, std::string> run_junction_command(const std::string& command_line);

}  // namespace norvik::setup
