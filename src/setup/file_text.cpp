/*
 * Thin wrappers that turn platform file errors into texts. read_file_utf8 adds a UTF-8 check.
 * write_file_bytes delegates to replace_keeping and explains failures through write_failure_text.
 * refuse_read_only stops a change before it starts.
 */
#include "setup/file_text.hpp"

#include "common/text.hpp"
#include "platform/platform.hpp"

#include <utility>

namespace norvik::setup {

std::expected<std::string, std::string> read_file_utf8(const std::filesystem::path& path) {
    auto bytes = platform::read_file(path);
    if (!bytes) return std::unexpected(bytes.error().text);
    if (!is_valid_utf8(*bytes)) return std::unexpected(std::string(invalid_utf8_text));
    return std::move(*bytes);
}

std::expected<void, std::string> write_file_bytes(const std::filesystem::path& path,
                                                  std::string_view bytes) {
    if (auto written = platform::replace_keeping(path, bytes); !written)
        return std::unexpected(write_failure_text(path, written.error()));
    return {};
}

std::string write_failure_text(const std::filesystem::path& file, const platform::OsError& error) {
    // A bare name such as "fivem.cfg" has no parent, so the probe goes in the current folder.
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    const std::filesystem::path probe = folder / "norvik-write.probe";
    auto made = platform::WritableFile::create_private(probe);
    // The probe could be made, so the folder takes new files and the write's own error stands
    // alone.
    if (made) {
        (void)made->close();
        (void)platform::remove_file(probe);
        return error.text;
    }
    // Only a probe failing with the write's error code blames the folder; any other code keeps the
    // original text and removes a probe file left behind.
    if (made.error().code != error.code) {
        if (platform::entry_kind(probe) == platform::PathKind::file) (void)platform::remove_file(probe);
        return error.text;
    }
    return "no new file can be made in " + platform::path_text(folder) + ": " + error.text;
}

std::expected<void, std::string> refuse_read_only(std::string_view name, const std::filesystem::path& path) {
    if (!platform::is_read_only(path)) return {};
    return std::unexpected(std::string(name) + " is read-only (" + platform::path_text(path) +
                           "): nothing was changed");
}

}  // namespace norvik::setup
