/*
 * Keeps a step's journal list in memory and writes it to disk whole. A JournalCutBack guard drops
 * the entries a step appended unless keep() is called, or cuts back and rewrites at once.
 */
#include "boost/journal_list.hpp"

#include "boost/journal.hpp"

namespace norvik::boost {

std::optional<std::string> JournalList::write() const {
    auto written = journal_write(data_dir, entries);
    if (!written) return written.error();
    return std::nullopt;
}

void JournalList::cut_back(std::size_t length) {
    // Only shortens the list: a length at or past its size leaves it unchanged.
    if (entries.size() > length) entries.resize(length);
}

std::string JournalList::cut_back_and_write(std::size_t length, std::string detail) {
    cut_back(length);
    if (auto error = write()) return *error;
    return detail;
}

JournalCutBack::JournalCutBack(JournalList& journal)
    : journal_(journal), length_(journal.entries.size()) {}

JournalCutBack::~JournalCutBack() {
    // Cuts back only the memory list and does not rewrite the file, so a step whose entry was
    // already written must call keep().
    if (!kept_) journal_.cut_back(length_);
}

std::string JournalCutBack::cut_back_and_write(std::string detail) {
    return journal_.cut_back_and_write(length_, std::move(detail));
}

}  // namespace norvik::boost
