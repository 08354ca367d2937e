#pragma once
// Finds elements in an XML text read as plain text, in one pass: markup that
// holds no elements (comments, CDATA sections, a DOCTYPE with its internal
// subset, processing instructions) is skipped whole. An unclosed one runs to
// the end of the text.

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace norvik::gtaxml {

// For each name, the offset of the '<' of the first element tag "<NAME "
// (the name followed by one blank) outside skipped markup; npos when none.
std::vector<std::size_t> first_elements(std::string_view text, std::span<const std::string_view> names);

}  // namespace norvik::gtaxml
