#pragma once
// The reader of journal.json, more lenient than the writer.

#include "boost/journal_entry.hpp"

#include <optional>
#include <string_view>

namespace norvik::boost {

// The entries of a journal text; absent when the text breaks any rule of the
// reader (syntax, a byte-order mark, trailing text, one invalid element).
std::optional<Entries> parse_journal_text(std::string_view text);

}  // namespace norvik::boost
