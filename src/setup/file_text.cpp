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
    auto file = platform::WritableFile::create(path);
    if (!file) return std::unexpected(file.error().text);
    if (auto written = file->write(bytes); !written) return std::unexpected(written.error().text);
    return {};
}

}  // namespace norvik::setup
