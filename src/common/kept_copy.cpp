/*
 * Keeps a copy of a file's bytes under the first unused numbered name in a folder, trying the
 * names STEM-1.json through STEM-10000.json in order.
 */
#include "common/kept_copy.hpp"

#include "platform/platform.hpp"

namespace norvik {

namespace fs = std::filesystem;

namespace {

std::expected<void, std::string> write_new(platform::WritableFile& file, std::string_view bytes) {
    auto done = file.write(bytes);
    // Each step runs only if the one before it succeeded, and the first error's text is the one
    // returned.
    if (done) done = file.flush();
    if (done) done = file.close();
    if (!done) return std::unexpected(done.error().text);
    return {};
}

}  // namespace

std::expected<fs::path, std::string> keep_copy(const fs::path& folder, std::string_view stem, std::string_view bytes) {
    constexpr int most_copies = 10000;
    for (int n = 1; n <= most_copies; ++n) {
        const fs::path copy = folder / (std::string(stem) + "-" + std::to_string(n) + ".json");
        // Made only where nothing stands, so that two writers never share a name.
        auto file = platform::WritableFile::create_private(copy);
        if (!file) {
            // When the create fails and an entry stands at that name, the name is taken and the
            // next number is tried; any other failure ends the search.
            if (platform::entry_kind(copy) != platform::PathKind::none) continue;
            return std::unexpected("cannot keep a copy in " + platform::path_text(copy) + ": " + file.error().text);
        }
        if (auto written = write_new(*file, bytes); !written) {
            return std::unexpected("cannot keep a copy in " + platform::path_text(copy) + ": " + written.error());
        }
        return copy;
    }
    return std::unexpected("no free name for a copy of " + std::string(stem) + " in " + platform::path_text(folder));
}

}  // namespace norvik
