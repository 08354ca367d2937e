#pragma once
// journal.json as text: the compact form the writer emits, and the more
// lenient reader.

#include "boost/journal_entry.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace norvik::boost {

// A JSON array of objects, "kind" first, fields in declaration order (those
// that are absent left out, but for "old" and "old_min_percent", which are
// null then), no whitespace between tokens. Ifeo writes its old value as
// "old" (the number of a 4-byte DWORD, else null), "old_type" and "old_data"
// (the bytes in hexadecimal).
std::string journal_text(const Entries& entries);

// The entries of a journal text; absent when the text breaks any rule of the
// reader (syntax, a byte-order mark, trailing text, one invalid element).
std::optional<Entries> parse_journal_text(std::string_view text);

}  // namespace norvik::boost
