#pragma once
// journal.json as text: the compact form the writer emits.

#include "boost/journal_entry.hpp"

#include <string>

namespace norvik::boost {

// A JSON array of objects, "kind" first, fields in declaration order (those
// that are absent left out, but for "old" and "old_min_percent", which are
// null then), no whitespace between tokens. Ifeo writes its old value as
// "old" (the number of a 4-byte DWORD, else null), "old_type" and "old_data"
// (the bytes in hexadecimal).
std::string journal_text(const Entries& entries);

}  // namespace norvik::boost
