#pragma once
// The reader of journal.json, more lenient than the writer.

#include "boost/journal_entry.hpp"

#include <optional>
#include <string_view>

namespace norvik::boost {

// The entries of a journal text; absent when the text breaks any rule of the
// reader (syntax, a byte-order mark, trailing text, one invalid element).
std::optional<Entries> parse_journal_text(std::string_view text);

// What can still be read of a text the reader refuses: the valid elements of
// the top array, in order, up to the first break of its syntax (a cut, stray
// bytes); invalid elements and bare values in the array are passed over. A
// byte-order mark is skipped. Empty when the text holds no such array.
Entries salvage_journal_text(std::string_view text);

}  // namespace norvik::boost
