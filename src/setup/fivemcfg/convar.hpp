#pragma once
// Reads and replaces console-variable lines of FiveM's fivem.cfg as plain
// text:  seta "<name>" "<value>"  . Lines end in CR LF, LF or a lone CR;
// the last one may have no ending. Every line that is not replaced stays byte for byte.

#include <optional>
#include <string>
#include <string_view>

namespace norvik::fivemcfg {

// The value of the first line (leading white space allowed) that begins
// with  seta "<name>"  : the rest of the line, trimmed, without the double
// quotes at its start and end. Absent when no line matches.
std::optional<std::string> cfg_get_convar(std::string_view text, std::string_view name);

// Replaces the first matching line by  seta "<name>" "<value>"  with that
// line's own ending, or appends such a line with the text's line ending
// (CR LF when the text holds one anywhere, else LF, else CR, else LF).
std::string cfg_set_convar(std::string_view text, std::string_view name, std::string_view value);

}  // namespace norvik::fivemcfg
