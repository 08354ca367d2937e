#pragma once
// journal.json as text: the compact form the writer emits, and the more
// lenient reader.

#include "boost/journal_entry.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace norvik::boost {

// A JSON array of objects, "kind" first, fields in declaration order, no
// whitespace between tokens.
std::string journal_text(const Entries& entries);

// The entries of a journal text; absent when the text breaks any rule of the
// reader (syntax, a byte-order mark, trailing text, one invalid element).
std::optional<Entries> parse_journal_text(std::string_view text);

}  // namespace norvik::boost
