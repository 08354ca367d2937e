// Fuzzes the journal reader. Whatever it accepts must write back to a text
// that it reads as the same entries.
#include "boost/journal_reader.hpp"
#include "boost/journal_text.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto entries = norvik::boost::parse_journal_text(text);
    if (!entries) return 0;
    const auto again = norvik::boost::parse_journal_text(norvik::boost::journal_text(*entries));
    if (again != entries) std::abort();
    return 0;
}
