#pragma once
// The journal of one running apply: the entries in memory and the folder of
// journal.json, which every write replaces with the whole list.

#include "boost/journal_entry.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace norvik::boost {

struct JournalList {
    std::filesystem::path data_dir;
    Entries entries;

    // journal_write of the whole list; the error text when it failed.
    std::optional<std::string> write() const;
    // Drops the entries from `length` on.
    void cut_back(std::size_t length);
    // Cut back to `length` and rewrite: the rewrite's error text when it
    // failed, otherwise `detail`.
    std::string cut_back_and_write(std::size_t length, std::string detail);
};

}  // namespace norvik::boost
