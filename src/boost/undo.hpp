#pragma once
// The outcome of one undo of the revert.

#include <optional>
#include <string>

namespace norvik::boost {

// Done, or kept in the journal for the next revert; with a warning line or not.
struct Undo {
    bool done = false;
    std::optional<std::string> line;
};

inline Undo undo_done() { return {true, std::nullopt}; }
inline Undo undo_kept(std::string line) { return {false, std::move(line)}; }

}  // namespace norvik::boost
