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
    [[nodiscard]] std::optional<std::string> write() const;
    // Drops the entries from `length` on.
    void cut_back(std::size_t length);
    // Cut back to `length` and rewrite: the rewrite's error text when it
    // failed, otherwise `detail`.
    [[nodiscard]] std::string cut_back_and_write(std::size_t length, std::string detail);
};

// The entries a step appends after this guard is made are dropped from the
// list when the guard leaves scope, unless keep() was called first.
class JournalCutBack {
public:
    explicit JournalCutBack(JournalList& journal);
    ~JournalCutBack();
    JournalCutBack(const JournalCutBack&) = delete;
    JournalCutBack& operator=(const JournalCutBack&) = delete;

    // The list's length when the guard was made.
    std::size_t length() const { return length_; }
    // The step's entries stay, whatever happens next.
    void keep() { kept_ = true; }
    // Cut back now and rewrite: the rewrite's error text when it failed,
    // otherwise `detail`.
    [[nodiscard]] std::string cut_back_and_write(std::string detail);

private:
    JournalList& journal_;
    std::size_t length_;
    bool kept_ = false;
};

}  // namespace norvik::boost
