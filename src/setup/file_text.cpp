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
        return std::unexpected(written.error().text);
    return {};
}

std::expected<void, std::string> refuse_read_only(std::string_view name, const std::filesystem::path& path) {
    if (!platform::is_read_only(path)) return {};
    return std::unexpected(std::string(name) + " is read-only (" + platform::path_text(path) +
                           "): nothing was changed");
}

}  // namespace norvik::setup
