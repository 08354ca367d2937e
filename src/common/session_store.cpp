#include "common/session_store.hpp"

#include "common/data_dir.hpp"
#include "common/stored_file.hpp"
#include "platform/platform.hpp"

#include <filesystem>

namespace norvik {
namespace {

namespace fs = std::filesystem;

// The file's members. A missing file or one that is not an object reads as
// empty; a file that cannot be read at all fails, so that nothing replaces it.
std::expected<SessionMap, std::string> read_members(const fs::path& file) {
    auto bytes = platform::read_file(file);
    if (!bytes) {
        if (is_missing(bytes.error())) return SessionMap{};
        return std::unexpected("cannot read " + platform::path_text(file) + ": " + bytes.error().text);
    }
    return parse_session_text(*bytes).value_or(SessionMap{});
}

std::string store_failure(std::string_view key, const std::string& why) {
    return "the setting " + std::string(key) + " was not stored: " + why;
}

}  // namespace

SessionMap session_load() {
    const fs::path dir = app_data_dir();
    // A reader waits for a writer, so that it never opens a file that is
    // being replaced; without the lock it still reads a whole file.
    const auto lock = platform::FileLock::acquire(dir / "session.lock");
    return read_members(dir / "session.json").value_or(SessionMap{});
}

std::optional<std::string> session_get(std::string_view key) {
    const SessionMap map = session_load();
    const auto found = map.find(key);
    if (found == map.end()) return std::nullopt;
    return session_string_of(found->second);
}

std::expected<void, std::string> session_set(std::string_view key, std::string_view value) {
    const fs::path dir = app_data_dir();
    const auto lock = platform::FileLock::acquire(dir / "session.lock");
    if (!lock) return std::unexpected(store_failure(key, "cannot lock the settings: " + lock.error().text));
    const fs::path file = dir / "session.json";
    auto map = read_members(file);
    if (!map) return std::unexpected(store_failure(key, map.error()));
    map->insert_or_assign(std::string(key), session_string_value(value));
    if (auto written = platform::replace_file(file, session_text(*map)); !written) {
        return std::unexpected(store_failure(key, "cannot write " + platform::path_text(file) + ": " +
                                                      written.error().text));
    }
    return {};
}

}  // namespace norvik
