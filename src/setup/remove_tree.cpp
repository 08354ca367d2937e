/*
 * Removes a folder tree depth first without entering links: remove_entry empties a real folder
 * through remove_entries before removing the entry itself. Both pass one FirstError along, so the
 * walk goes on past failures and keeps only the first error's text, which remove_tree returns and
 * empty_folder drops.
 */
#include "setup/remove_tree.hpp"

#include "platform/platform.hpp"
#include "setup/file_text.hpp"

#include <optional>
#include <system_error>

namespace norvik::setup {

namespace fs = std::filesystem;

namespace {

// Keeps the first failure while the removal goes on.
struct FirstError {
    std::optional<std::string> text;
    void note(const std::error_code& ec) {
        if (ec && !text) text = os_error_text(ec);
    }
};

// fs::status follows links, so a link to a folder reads as a folder here; the is_link check keeps
// the walk out of what the link points to.
bool is_real_folder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(fs::status(path, ec)) && !platform::is_link(path);
}

void remove_entry(const fs::path& path, FirstError& error);

void remove_entries(const fs::path& folder, FirstError& error) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
        remove_entry(it->path(), error);
    error.note(ec);
}

void remove_entry(const fs::path& path, FirstError& error) {
    if (is_real_folder(path)) remove_entries(path, error);
    std::error_code ec;
    fs::remove(path, ec);
    error.note(ec);
}

}  // namespace

std::expected<void, std::string> remove_tree(const fs::path& folder) {
    FirstError error;
    remove_entry(folder, error);
    if (error.text) return std::unexpected(*error.text);
    return {};
}

void empty_folder(const fs::path& folder) {
    FirstError ignored;
    remove_entries(folder, ignored);
}

}  // namespace norvik::setup
