#include "setup/file_text.hpp"

#include "main/text.hpp"
#include "platform/platform.hpp"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

namespace norvik::setup {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::string last_error_text() { return os_error_text(std::error_code(errno, std::system_category())); }

}  // namespace

std::string os_error_text(const std::error_code& ec) { return platform::os_error(ec).text; }

std::expected<std::string, std::string> read_file_bytes(const std::filesystem::path& path) {
    errno = 0;
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) return std::unexpected(last_error_text());
    std::string bytes;
    char buffer[1 << 16];
    while (true) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
        bytes.append(buffer, got);
        if (got < sizeof buffer) break;
    }
    if (std::ferror(file.get())) return std::unexpected(last_error_text());
    return bytes;
}

std::expected<std::string, std::string> read_file_utf8(const std::filesystem::path& path) {
    auto bytes = read_file_bytes(path);
    if (!bytes) return bytes;
    if (!is_valid_utf8(*bytes)) return std::unexpected(std::string(invalid_utf8_text));
    return bytes;
}

std::expected<void, std::string> write_file_bytes(const std::filesystem::path& path,
                                                  std::string_view bytes) {
    errno = 0;
    File file(std::fopen(path.c_str(), "wb"));
    if (!file) return std::unexpected(last_error_text());
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        return std::unexpected(last_error_text());
    if (std::fclose(file.release()) != 0) return std::unexpected(last_error_text());
    return {};
}

}  // namespace norvik::setup
