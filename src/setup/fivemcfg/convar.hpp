#pragma once
// Reads and replaces console-variable statements of FiveM's fivem.cfg as
// plain text:  seta "<name>" "<value>"  at the start of a line. A ';' or a
// "//" comment outside double quotes ends the statement: the rest of its
// line is other statements and stays. Lines end in CR LF, LF or a lone CR;
// the last one may have no ending. Every byte that is not replaced stays.

#include <optional>
#include <string>
#include <string_view>

namespace norvik::fivemcfg {

// The value of the first line (leading white space allowed) that begins
// with  seta "<name>"  : the rest of its statement, trimmed, without the
// double quotes at its start and end. Absent when no line matches.
std::optional<std::string> cfg_get_convar(std::string_view text, std::string_view name);

// Replaces the statement of the first matching line by
// seta "<name>" "<value>"  (the line's indentation, the rest of the line
// and its ending stay), or appends such a line with the text's line ending
// (CR LF when the text holds one anywhere, else LF, else CR, else LF).
std::string cfg_set_convar(std::string_view text, std::string_view name, std::string_view value);

}  // namespace norvik::fivemcfg
